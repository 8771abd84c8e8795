/*
 * Decodes every frame of a file's best video stream with libavformat and libavcodec, converts each
 * to packed RGB24 with libswscale, and records the container and codec names, the average frame
 * rate and each frame's time in seconds. Decoding owns the FFmpeg objects and frees them in its
 * destructor, so every early return in DecodeVideo releases them. DecodeVideo opens the file,
 * picks the stream, opens the decoder, then sends packets one at a time, draining the ready frames
 * after each, and at the end flushes with a null packet and drains once more.
 */
#include "tests/capture/video_reader.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace capture_test {

namespace {

// input and codec are filled in by DecodeVideo; packet and frame are allocated up front and reused
// for every read.
struct Decoding {
    AVFormatContext* input = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;

    ~Decoding() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&input);
    }

    // Takes every frame the decoder has ready.
    bool Receive(const AVStream* stream, DecodedVideo* video) {
        // The loop stops at the first nonzero return, for example when the decoder needs more
        // input; that case still returns true.
        while (avcodec_receive_frame(codec, frame) == 0) {
            capture::RgbPicture picture;
            picture.width = frame->width;
            picture.height = frame->height;
            picture.rgb.resize(std::size_t(frame->width) * frame->height * 3);
            // The cached context is reused while size and format stay the same; only the pixel
            // format changes, not the size.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format),
                                          frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                          nullptr, nullptr);
            if (scaler == nullptr) return false;
            // One packed plane with stride width * 3 matches picture.rgb's layout.
            uint8_t* planes[4] = {picture.rgb.data()};
            int strides[4] = {frame->width * 3};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            // The timestamp is in the stream's time base: 3000 with a base of 1/90000 gives 0.0333
            // s.
            video->seconds.push_back(double(frame->best_effort_timestamp) * av_q2d(stream->time_base));
            video->frames.push_back(std::move(picture));
        }
        return true;
    }
};

}  // namespace

bool DecodeVideo(const std::string& path, DecodedVideo* video, std::string* error) {
    Decoding d;
    if (avformat_open_input(&d.input, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(d.input, nullptr) < 0) {
        *error = "cannot open " + path;
        return false;
    }
    const AVCodec* decoder = nullptr;
    // Also fills decoder with the codec for the stream it picks.
    const int index = av_find_best_stream(d.input, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || decoder == nullptr) {
        *error = "no video stream in " + path;
        return false;
    }
    const AVStream* stream = d.input->streams[index];
    video->container = d.input->iformat->name;
    video->codec = avcodec_get_name(stream->codecpar->codec_id);
    video->rateNum = stream->avg_frame_rate.num;
    video->rateDen = stream->avg_frame_rate.den;
    d.codec = avcodec_alloc_context3(decoder);
    if (d.codec == nullptr || avcodec_parameters_to_context(d.codec, stream->codecpar) < 0 ||
        avcodec_open2(d.codec, decoder, nullptr) < 0) {
        *error = "cannot open the decoder of " + path;
        return false;
    }
    while (av_read_frame(d.input, d.packet) >= 0) {
        // Packets from other streams count as sent and are dropped unread.
        const bool ours = d.packet->stream_index == index;
        const bool sent = !ours || avcodec_send_packet(d.codec, d.packet) >= 0;
        // Released before the next av_read_frame reuses the packet.
        av_packet_unref(d.packet);
        if (!sent || !d.Receive(stream, video)) {
            *error = "cannot decode " + path;
            return false;
        }
    }
    // A null packet puts the decoder into draining mode, so the frames it still holds come out in
    // the final Receive.
    avcodec_send_packet(d.codec, nullptr);
    return d.Receive(stream, video);
}

}  // namespace capture_test
