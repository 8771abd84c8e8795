#include "tools/capture/video_file.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace capture {

namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The encoders we prefer, best first; each is taken only where the
// container holds its codec.
struct Preferred {
    AVCodecID id;
    const char* encoder;
};
constexpr Preferred kPreferred[] = {
    {AV_CODEC_ID_H264, "libx264"},
    {AV_CODEC_ID_VP9, "libvpx-vp9"},
    {AV_CODEC_ID_MPEG4, "mpeg4"},
};

// Settings that keep the frame number blocks and the text sharp at a fair
// speed; each encoder ignores what it does not know.
void SetQuality(AVCodecContext* context, AVDictionary** options) {
    const std::string name = context->codec->name;
    if (name == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "18", 0);
    } else if (name == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "24", 0);
        context->bit_rate = 0;
    } else if (context->codec->id == AV_CODEC_ID_MPEG4 || context->codec->id == AV_CODEC_ID_MJPEG) {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        context->global_quality = FF_QP2LAMBDA * 3;
    }
}

AVPixelFormat PixelFormatFor(const AVCodec* codec) {
    if (codec->pix_fmts == nullptr) return AV_PIX_FMT_YUV420P;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
        if (*f == AV_PIX_FMT_YUV420P) return *f;
    return avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_RGB24, 0, nullptr);
}

// A file beside the target, named after it, that only we write.
bool MakeTemporaryBeside(const std::string& path, mode_t mode, std::string* temporary, std::string* error) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = dir + "/." + base + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot write the video '" + path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes it private; the finished video gets the mode asked for.
    fchmod(fd, mode);
    close(fd);
    *temporary = name;
    return true;
}

}  // namespace

FrameRate RateOfStep(double seconds) {
    if (!(seconds > 0.0)) return {0, 1};
    const AVRational rate = av_d2q(1.0 / seconds, 100000);
    return {rate.num, rate.den};
}

FrameRate ClipFrameRate(const std::string& path) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {0, 1};
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return {0, 1};
    FrameRate rate{0, 1};
    if (avformat_find_stream_info(input, nullptr) >= 0) {
        const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream* stream = input->streams[index];
            AVRational r = stream->avg_frame_rate;
            if (r.num <= 0 || r.den <= 0) r = stream->r_frame_rate;
            if (r.num > 0 && r.den > 0) rate = {r.num, r.den};
        }
    }
    avformat_close_input(&input);
    return rate;
}

// The mode of a new file: 0666 less the umask.
mode_t UsualMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

struct VideoFile::State {
    std::string path, temporary;
    mode_t mode = UsualMode();
    const AVOutputFormat* container = nullptr;
    const AVCodec* encoder = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* rgb = nullptr;      // the picture, in a buffer padded as libswscale reads
    AVFrame* frame = nullptr;    // in the encoder's pixel format
    AVPacket* packet = nullptr;
    long frames = 0;
    bool finished = false;

    ~State() {
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        sws_freeContext(scaler);
        av_frame_free(&rgb);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (!finished && !temporary.empty()) unlink(temporary.c_str());
    }

    // Writes out every packet the encoder has ready.
    bool Drain(std::string* error) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
            if (got < 0) {
                *error = "the video encoder failed: " + AvError(got);
                return false;
            }
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int written = av_interleaved_write_frame(format, packet);
            if (written < 0) {
                *error = "cannot write the video '" + path + "': " + AvError(written);
                return false;
            }
        }
    }
};

VideoFile::VideoFile() : state_(std::make_unique<State>()) {}
VideoFile::~VideoFile() = default;

long VideoFile::frames() const { return state_->frames; }

bool VideoFile::Choose(const std::string& path, std::string* error) {
    State& s = *state_;
    s.path = path;
    s.container = av_guess_format(nullptr, path.c_str(), nullptr);
    // Muxers without a file of their own (image sequences, devices) are no
    // video file.
    if (s.container == nullptr || (s.container->flags & AVFMT_NOFILE) != 0 ||
        s.container->video_codec == AV_CODEC_ID_NONE) {
        *error = "cannot tell a video container from the name '" + path +
                 "'; end it in .mp4, .mkv, .webm or .avi";
        return false;
    }
    for (const Preferred& p : kPreferred) {
        const AVCodec* codec = avcodec_find_encoder_by_name(p.encoder);
        if (codec != nullptr && avformat_query_codec(s.container, p.id, FF_COMPLIANCE_NORMAL) == 1) {
            s.encoder = codec;
            return true;
        }
    }
    s.encoder = avcodec_find_encoder(s.container->video_codec);
    if (s.encoder == nullptr) {
        *error = std::string("no encoder for the video codec of ") + s.container->long_name + " ('" + path +
                 "') in this FFmpeg";
        return false;
    }
    return true;
}

std::string VideoFile::Description() const {
    const State& s = *state_;
    if (s.encoder == nullptr) return {};
    return std::string(avcodec_descriptor_get(s.encoder->id)->long_name) + " (" + s.encoder->name + ") in " +
           s.container->long_name;
}

void VideoFile::WriteTo(const std::string& path, unsigned mode) {
    state_->path = path;
    state_->mode = mode_t(mode);
}

bool VideoFile::Open(int width, int height, FrameRate rate, std::string* error) {
    State& s = *state_;
    if (s.encoder == nullptr || s.format != nullptr) {
        *error = "the video is not ready to open";
        return false;
    }
    if (!MakeTemporaryBeside(s.path, s.mode, &s.temporary, error)) return false;
    int result = avformat_alloc_output_context2(&s.format, s.container, nullptr, s.temporary.c_str());
    if (result < 0) {
        *error = "cannot start the video '" + s.path + "': " + AvError(result);
        return false;
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(s.encoder);
    s.packet = av_packet_alloc();
    s.rgb = av_frame_alloc();
    s.frame = av_frame_alloc();
    if (s.stream == nullptr || s.codec == nullptr || s.packet == nullptr || s.rgb == nullptr || s.frame == nullptr) {
        *error = "out of memory for the video";
        return false;
    }

    AVCodecContext* c = s.codec;
    c->width = width;
    c->height = height;
    c->framerate = AVRational{rate.num, rate.den};
    c->time_base = av_inv_q(c->framerate);
    c->pix_fmt = PixelFormatFor(s.encoder);
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    if ((s.container->flags & AVFMT_GLOBALHEADER) != 0) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetQuality(c, &options);
    result = avcodec_open2(c, s.encoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = std::string("cannot start the ") + s.encoder->name + " encoder: " + AvError(result);
        return false;
    }
    result = avcodec_parameters_from_context(s.stream->codecpar, c);
    s.stream->time_base = c->time_base;
    s.stream->avg_frame_rate = c->framerate;
    if (result >= 0) result = avio_open(&s.format->pb, s.temporary.c_str(), AVIO_FLAG_WRITE);
    if (result >= 0) result = avformat_write_header(s.format, nullptr);
    if (result < 0) {
        *error = "cannot start the video '" + s.path + "': " + AvError(result);
        return false;
    }

    s.rgb->format = AV_PIX_FMT_RGB24;
    s.rgb->width = width;
    s.rgb->height = height;
    s.frame->format = c->pix_fmt;
    s.frame->width = width;
    s.frame->height = height;
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, c->pix_fmt,
                              SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (av_frame_get_buffer(s.rgb, 0) < 0 || av_frame_get_buffer(s.frame, 0) < 0 || s.scaler == nullptr) {
        *error = "cannot set up the picture conversion for the video";
        return false;
    }
    return true;
}

bool VideoFile::Add(const RgbPicture& picture, std::string* error) {
    State& s = *state_;
    if (s.codec == nullptr) {
        *error = "the video is not open";
        return false;
    }
    if (picture.width != s.codec->width || picture.height != s.codec->height ||
        picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) {
        *error = "a picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                 " does not fit the video of " + std::to_string(s.codec->width) + " x " +
                 std::to_string(s.codec->height);
        return false;
    }
    if (av_frame_make_writable(s.rgb) < 0 || av_frame_make_writable(s.frame) < 0) {
        *error = "out of memory for the video";
        return false;
    }
    av_image_copy_plane(s.rgb->data[0], s.rgb->linesize[0], picture.rgb.data(), picture.width * 3,
                        picture.width * 3, picture.height);
    sws_scale(s.scaler, s.rgb->data, s.rgb->linesize, 0, picture.height, s.frame->data, s.frame->linesize);
    s.frame->pts = s.frames;
    const int sent = avcodec_send_frame(s.codec, s.frame);
    if (sent < 0) {
        *error = "the video encoder refused a frame: " + AvError(sent);
        return false;
    }
    ++s.frames;
    return s.Drain(error);
}

bool VideoFile::Finish(std::string* error) {
    State& s = *state_;
    if (s.codec == nullptr) {
        *error = "the video is not open";
        return false;
    }
    const int flushed = avcodec_send_frame(s.codec, nullptr);
    if (flushed < 0 && flushed != AVERROR_EOF) {
        *error = "the video encoder failed at the end: " + AvError(flushed);
        return false;
    }
    if (!s.Drain(error)) return false;
    int result = av_write_trailer(s.format);
    if (result >= 0) result = avio_closep(&s.format->pb);
    if (result < 0) {
        *error = "cannot finish the video '" + s.path + "': " + AvError(result);
        return false;
    }
    if (rename(s.temporary.c_str(), s.path.c_str()) != 0) {
        *error = "cannot name the video '" + s.path + "': " + std::strerror(errno);
        return false;
    }
    s.finished = true;
    return true;
}

}  // namespace capture
