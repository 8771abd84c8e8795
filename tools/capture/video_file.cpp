/*
 * Writes captured RGBA or BGRA pictures into a video file. Choose picks the container from the
 * name and the first preferred encoder it holds. Open makes a temporary file beside the target,
 * opens the encoder, stream, header and two libswscale converters, and starts a worker thread. Add
 * copies each picture into one of three spare buffers and queues it; the worker converts, encodes
 * and muxes it, then hands the buffer back, so the caller blocks only when all three are busy.
 * Finish joins the worker, flushes the encoder, writes the trailer and renames the file, while
 * State's destructor frees everything and removes an unfinished temporary file.
 */
#include "tools/capture/video_file.h"

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace capture {

namespace {

// Gives the text av_strerror has for a libav error code, for the messages below.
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
// Choose tries these in order; the lookup is by encoder name, so another H.264 or VP9 encoder is
// reached only as the container's default.
constexpr Preferred kPreferred[] = {
    {AV_CODEC_ID_H264, "libx264"},
    {AV_CODEC_ID_VP9, "libvpx-vp9"},
    {AV_CODEC_ID_MPEG4, "mpeg4"},
};

// Settings that keep the frame number blocks and the text sharp at a fair
// speed; each encoder ignores what it does not know.
void SetQuality(AVCodecContext* context, AVDictionary** options) {
    // Matched by name because each encoder has its own option set; the last branch goes by codec
    // id and so also covers a default MPEG-4 or MJPEG encoder.
    const std::string name = context->codec->name;
    if (name == "libx264") {
        av_dict_set(options, "preset", "veryfast", 0);
        av_dict_set(options, "crf", "18", 0);
    } else if (name == "libvpx-vp9") {
        av_dict_set(options, "deadline", "realtime", 0);
        av_dict_set(options, "cpu-used", "8", 0);
        av_dict_set(options, "row-mt", "1", 0);
        av_dict_set(options, "crf", "24", 0);
        // With bit_rate 0, libvpx-vp9 takes crf as constant quality rather than a cap under a
        // target bit rate.
        context->bit_rate = 0;
    } else if (context->codec->id == AV_CODEC_ID_MPEG4 || context->codec->id == AV_CODEC_ID_MJPEG) {
        context->flags |= AV_CODEC_FLAG_QSCALE;
        // A fixed quantiser of 3 for every frame; FF_QP2LAMBDA converts it to the lambda scale
        // global_quality is read in.
        context->global_quality = FF_QP2LAMBDA * 3;
    }
}

// An encoder that lists no formats gets 4:2:0. One that lists 4:2:0 also gets it, and any other
// gets the listed format that loses least from RGB24.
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
    // For /a/v.mp4 this gives /a/.v.mp4.XXXXXX, for /v.mp4 //.v.mp4.XXXXXX (substr keeps the root
    // slash), for a bare v.mp4 ./.v.mp4.XXXXXX; the dot hides it in listings.
    std::string name = dir + "/." + base + ".XXXXXX";
    // mkstemp fills in the six X in place and creates the file exclusively, so no existing file is
    // ever opened.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        *error = "cannot write the video '" + path + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp makes it private; the finished video gets the mode asked for.
    fchmod(fd, mode);
    // Only the name is kept; Open reopens the file by it through avio_open.
    close(fd);
    *temporary = name;
    return true;
}

}  // namespace

FrameRate RateOfStep(double seconds) {
    // The negated test also catches NaN, so zero, negative and NaN steps all give {0, 1}.
    if (!(seconds > 0.0)) return {0, 1};
    // Rounds 1/seconds to a fraction with parts within 100000: a step of 1/60 s gives 60/1.
    const AVRational rate = av_d2q(1.0 / seconds, 100000);
    return {rate.num, rate.den};
}

FrameRate ClipFrameRate(const std::string& path) {
    struct stat info {};
    // A pipe or device would be consumed by probing, so only an existing regular file is opened.
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {0, 1};
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return {0, 1};
    FrameRate rate{0, 1};
    if (avformat_find_stream_info(input, nullptr) >= 0) {
        const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index >= 0) {
            const AVStream* stream = input->streams[index];
            AVRational r = stream->avg_frame_rate;
            // avg_frame_rate is unknown (0/0) for some streams; then the base rate libavformat
            // guessed is tried.
            if (r.num <= 0 || r.den <= 0) r = stream->r_frame_rate;
            if (r.num > 0 && r.den > 0) rate = {r.num, r.den};
        }
    }
    // Reached on every path after a successful open, including no stream or no rate.
    avformat_close_input(&input);
    return rate;
}

// The mode of a new file: 0666 less the umask.
mode_t UsualMode() {
    // The umask can only be read by setting it, so it is set and put back at once; a mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Shares the libav objects with the worker; queued, spare, ending and failure are changed under
// mutex by Add, the worker and StopWorker.
struct VideoFile::State {
    std::string path, temporary;
    mode_t mode = UsualMode();
    const AVOutputFormat* container = nullptr;
    const AVCodec* encoder = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    // Indexed by Picture::bgra in Encode: false picks the RGBA converter, true the BGRA one.
    SwsContext* scalers[2] = {};  // from RGBA, from BGRA
    AVFrame* frame = nullptr;    // in the encoder's pixel format
    AVPacket* packet = nullptr;
    // Counts pictures Add accepted; it also gives each its pts, so frame n is shown at n / rate
    // seconds.
    long frames = 0;
    // Set only after the rename in Finish; until then the destructor unlinks the temporary file.
    bool finished = false;

    // Pictures handed over by Add, converted and encoded by the worker.
    // Everything above belongs to the worker while it runs (Open to Finish).
    static constexpr int kWaiting = 3;
    struct Picture {
        std::vector<std::uint8_t> pixels;  // top row first, rows packed
        bool bgra = false;                 // B, G, R, A in memory, else R, G, B, A
        long number = 0;
    };
    std::thread worker;
    std::mutex mutex;
    std::condition_variable changed;
    // Buffers circulate spare to Add, Add to queued, worker back to spare; none is allocated after
    // Open.
    std::deque<std::unique_ptr<Picture>> queued, spare;
    bool ending = false;
    std::string failure;  // the worker's first failure

    // The worker uses the encoder and frame, so it is stopped before they are freed. pb is closed
    // first because avformat_free_context leaves it open; the free functions take null, so a
    // partial Open is handled.
    ~State() {
        StopWorker();
        if (format != nullptr && format->pb != nullptr) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        for (SwsContext* scaler : scalers) sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (!finished && !temporary.empty()) unlink(temporary.c_str());
    }

    void StopWorker() {
        // Returns at once when no worker was started or it has been joined already.
        if (!worker.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set under the mutex so the worker cannot test its wait condition and miss the
            // change.
            ending = true;
        }
        changed.notify_all();
        worker.join();
    }

    // Writes out every packet the encoder has ready.
    bool Drain(std::string* error) {
        // Loops until the encoder needs input (EAGAIN) or is flushed (EOF); packet times move to
        // the stream's time base, which avformat_write_header may have changed.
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

    bool Encode(const Picture& picture, std::string* error) {
        // If the encoder still references the previous frame's buffers, they are copied first, so
        // sws_scale never overwrites a frame being encoded.
        if (av_frame_make_writable(frame) < 0) {
            *error = "out of memory for the video";
            return false;
        }
        const std::uint8_t* planes[1] = {picture.pixels.data()};
        // Packed 4-byte pixels: a 1280-wide picture has 5120 bytes a row.
        const int strides[1] = {codec->width * 4};
        sws_scale(scalers[picture.bgra], planes, strides, 0, codec->height, frame->data, frame->linesize);
        // pts counts frames in time base 1/rate: picture 90 at 30/1 is at 3 s.
        frame->pts = picture.number;
        const int sent = avcodec_send_frame(codec, frame);
        if (sent < 0) {
            *error = "the video encoder refused a frame: " + AvError(sent);
            return false;
        }
        return Drain(error);
    }

    // The worker: converts and encodes the pictures in turn until told to end.
    void Work() {
        for (;;) {
            std::unique_ptr<Picture> picture;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return ending || !queued.empty(); });
                // Empty here only when ending; pictures still queued at the end are encoded before
                // the worker returns.
                if (queued.empty()) return;
                picture = std::move(queued.front());
                queued.pop_front();
            }
            std::string error;
            // After a failure, pictures are no longer encoded, only returned to spare, so a
            // waiting Add wakes and sees the failure.
            const bool encoded = failure.empty() && Encode(*picture, &error);
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Only the first failure is kept, with a general text if Encode gave none.
                if (!encoded && failure.empty()) failure = error.empty() ? "the video encoder stopped" : error;
                spare.push_back(std::move(picture));
            }
            changed.notify_all();
        }
    }
};

// State exists from construction so WriteTo, Description and frames work before Open.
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
        // avformat_query_codec gives 1 only for a codec the container is known to hold; 0 or a
        // negative unknown skips the entry.
        if (codec != nullptr && avformat_query_codec(s.container, p.id, FF_COMPLIANCE_NORMAL) == 1) {
            s.encoder = codec;
            return true;
        }
    }
    // The container's default codec may still have no encoder built into this FFmpeg.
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

// Recorded only; Open uses them in MakeTemporaryBeside and its fchmod.
void VideoFile::WriteTo(const std::string& path, unsigned mode) {
    state_->path = path;
    state_->mode = mode_t(mode);
}

bool VideoFile::Open(int width, int height, FrameRate rate, std::string* error) {
    State& s = *state_;
    // Open runs at most once once the format context exists.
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
    s.frame = av_frame_alloc();
    // On a failure from here on, what was made stays in State for its destructor to free, along
    // with the temporary file.
    if (s.stream == nullptr || s.codec == nullptr || s.packet == nullptr || s.frame == nullptr) {
        *error = "out of memory for the video";
        return false;
    }

    AVCodecContext* c = s.codec;
    c->width = width;
    c->height = height;
    c->framerate = AVRational{rate.num, rate.den};
    // Time base of one frame: 30000/1001 fps gives 1001/30000 s.
    c->time_base = av_inv_q(c->framerate);
    c->pix_fmt = PixelFormatFor(s.encoder);
    // Labels the stream limited-range BT.601, the matrix libswscale uses by default, so players
    // need not guess.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    c->thread_count = 0;  // as many as the encoder finds worth it
    // Containers with this flag want codec headers in the stream parameters, not before each
    // keyframe.
    if ((s.container->flags & AVFMT_GLOBALHEADER) != 0) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    SetQuality(c, &options);
    // avcodec_open2 removes options it used; those the encoder does not know are left and dropped
    // by av_dict_free.
    result = avcodec_open2(c, s.encoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        *error = std::string("cannot start the ") + s.encoder->name + " encoder: " + AvError(result);
        return false;
    }
    // Needs the opened encoder: it copies the global header avcodec_open2 made.
    result = avcodec_parameters_from_context(s.stream->codecpar, c);
    s.stream->time_base = c->time_base;
    s.stream->avg_frame_rate = c->framerate;
    // Opening for writing truncates the file mkstemp made while keeping the mode fchmod gave it.
    if (result >= 0) result = avio_open(&s.format->pb, s.temporary.c_str(), AVIO_FLAG_WRITE);
    if (result >= 0) result = avformat_write_header(s.format, nullptr);
    if (result < 0) {
        *error = "cannot start the video '" + s.path + "': " + AvError(result);
        return false;
    }

    s.frame->format = c->pix_fmt;
    s.frame->width = width;
    s.frame->height = height;
    // libswscale reads whole rows of 4-byte pixels, at the picture's own
    // width: no reading past a row, however it groups pixels.
    const AVPixelFormat orders[2] = {AV_PIX_FMT_RGBA, AV_PIX_FMT_BGRA};
    // One converter per byte order, made once; full chroma interpolation and accurate rounding
    // keep thin coloured edges and text sharp.
    for (int i = 0; i < 2; ++i)
        s.scalers[i] = sws_getContext(width, height, orders[i], width, height, c->pix_fmt,
                                      SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (av_frame_get_buffer(s.frame, 0) < 0 || s.scalers[0] == nullptr || s.scalers[1] == nullptr) {
        *error = "cannot set up the picture conversion for the video";
        return false;
    }
    // Allocation and thread creation may throw; that becomes false with *error.
    try {
        for (int i = 0; i < State::kWaiting; ++i) {
            s.spare.push_back(std::make_unique<State::Picture>());
            // 4 bytes a pixel: 1920 x 1080 takes 8294400 bytes; size_t before multiplying keeps
            // int from overflowing.
            s.spare.back()->pixels.resize(std::size_t(width) * height * 4);
        }
        // s is captured by reference; Finish and the destructor join the worker before State goes.
        s.worker = std::thread([&s] { s.Work(); });
    } catch (const std::exception&) {
        *error = "cannot start encoding the video";
        return false;
    }
    return true;
}

bool VideoFile::Add(const std::uint8_t* top, std::ptrdiff_t stride, int width, int height, bool bgra,
                    std::string* error) {
    State& s = *state_;
    // joinable is false after Finish, so no picture is taken after it.
    if (s.codec == nullptr || !s.worker.joinable()) {
        *error = "the video is not open";
        return false;
    }
    // Every buffer and both converters were made for the opened size.
    if (width != s.codec->width || height != s.codec->height) {
        *error = "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                 " does not fit the video of " + std::to_string(s.codec->width) + " x " +
                 std::to_string(s.codec->height);
        return false;
    }
    std::unique_ptr<State::Picture> picture;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        // Waits while all buffers are in use, bounding how far the caller runs ahead; a failure
        // wakes it.
        s.changed.wait(lock, [&s] { return !s.spare.empty() || !s.failure.empty(); });
        if (!s.failure.empty()) {
            *error = s.failure;
            return false;
        }
        picture = std::move(s.spare.front());
        s.spare.pop_front();
    }
    // Rows are copied one by one into the packed buffer, so padded or bottom-up source rows work:
    // with stride -5120 each y moves one row up.
    const std::size_t rowBytes = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(picture->pixels.data() + rowBytes * y, top + stride * y, rowBytes);
    picture->bgra = bgra;
    // Numbered on the calling thread, in the same order the worker takes pictures from queued.
    picture->number = s.frames++;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.queued.push_back(std::move(picture));
    }
    s.changed.notify_all();
    return true;
}

bool VideoFile::Finish(std::string* error) {
    State& s = *state_;
    if (s.codec == nullptr) {
        *error = "the video is not open";
        return false;
    }
    s.StopWorker();  // after the pictures waiting: the encoder is ours again
    // The worker has been joined, so failure is read without the lock.
    if (!s.failure.empty()) {
        *error = s.failure;
        return false;
    }
    // A null frame starts draining; EOF means draining had started already.
    const int flushed = avcodec_send_frame(s.codec, nullptr);
    if (flushed < 0 && flushed != AVERROR_EOF) {
        *error = "the video encoder failed at the end: " + AvError(flushed);
        return false;
    }
    if (!s.Drain(error)) return false;
    int result = av_write_trailer(s.format);
    // Closing reports write errors still buffered, so the file is renamed only once all of it is
    // written.
    if (result >= 0) result = avio_closep(&s.format->pb);
    if (result < 0) {
        *error = "cannot finish the video '" + s.path + "': " + AvError(result);
        return false;
    }
    // The temporary file sits in the target's directory, so rename replaces the target in one
    // step: the old file or the finished one, never part.
    if (rename(s.temporary.c_str(), s.path.c_str()) != 0) {
        *error = "cannot name the video '" + s.path + "': " + std::strerror(errno);
        return false;
    }
    s.finished = true;
    return true;
}

}  // namespace capture
