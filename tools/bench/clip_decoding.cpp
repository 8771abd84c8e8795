/*
 * Loads a clip's video packets into memory, decodes them one packet at a time and turns a decoded
 * picture into a bottom-up 24-bit DIB. ClipPackets::Load must succeed before Parameters() can feed
 * Decoder::Open. Packets from ClipPackets::Packet then go to Decoder::Decode, and
 * Decoder::Picture() keeps the latest picture for PictureToDib. Every libav object is held by a
 * unique_ptr with its matching free function, so each early return releases whatever was
 * allocated.
 */
#include "tools/bench/clip_decoding.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/vfw.h"

namespace bench {

namespace {

// Closes the demuxer on every return from Load; avformat_close_input takes the pointer's address,
// so the deleter passes the address of its own copy.
struct InputCloser {
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};

}  // namespace

bool ClipPackets::Load(const std::string& path, std::string* error) {
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) != 0) {
        *error = "libavformat cannot open " + path;
        return false;
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) {
        *error = "libavformat finds no streams in " + path;
        return false;
    }
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        *error = "no video stream in " + path;
        return false;
    }
    // The parameters are copied because the stream's codecpar belongs to the input context, which
    // is closed when Load returns.
    parameters_.reset(avcodec_parameters_alloc());
    if (!parameters_ || avcodec_parameters_copy(parameters_.get(), input->streams[stream]->codecpar) < 0) {
        *error = "out of memory";
        return false;
    }
    packets_.clear();
    AvPointer<AVPacket> packet(av_packet_alloc());
    // Each packet of the chosen stream is moved into a freshly allocated one, which leaves packet
    // blank for the next read; packets of other streams are unreferenced. If the first
    // av_packet_alloc fails, nothing is read and the empty check below reports it.
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            packets_.emplace_back(av_packet_alloc());
            av_packet_move_ref(packets_.back().get(), packet.get());
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (packets_.empty()) {
        *error = "no video packets in " + path;
        return false;
    }
    return true;
}

// Walks back from n, clamped to the last index, and returns the first packet flagged as key; index
// 0 is returned without checking its flag, also for n of 0 or less. With key flags at 0 and 12, n
// = 20 gives 12 and n = 11 gives 0.
int ClipPackets::KeyFrameAtOrBefore(int n) const {
    for (int i = std::min(n, Count() - 1); i > 0; --i)
        if (packets_[std::size_t(i)]->flags & AV_PKT_FLAG_KEY) return i;
    return 0;
}

bool Decoder::Open(const AVCodecParameters* parameters, std::string* error) {
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        *error = "libavcodec has no decoder for the clip";
        return false;
    }
    context_.reset(avcodec_alloc_context3(codec));
    picture_.reset(av_frame_alloc());
    scratch_.reset(av_frame_alloc());
    if (!context_ || !picture_ || !scratch_ || avcodec_parameters_to_context(context_.get(), parameters) < 0) {
        *error = "out of memory";
        return false;
    }
    context_->thread_count = 1;  // as the AVI module decodes
    if (avcodec_open2(context_.get(), codec, nullptr) != 0) {
        *error = "libavcodec cannot open the decoder";
        return false;
    }
    return true;
}

int Decoder::Decode(const AVPacket* packet) {
    // A zero-byte packet is a dropped frame: nothing to decode.
    if (packet && packet->size == 0) return 0;
    // A rejected packet counts as zero pictures, like a dropped frame; a null packet starts
    // draining, so the loop below collects the pictures still buffered.
    if (avcodec_send_packet(context_.get(), packet) < 0) return 0;
    int pictures = 0;
    // Pictures arrive in scratch_ and are moved into picture_, so picture_ holds the newest one
    // and keeps the previous one when a packet yields nothing.
    while (avcodec_receive_frame(context_.get(), scratch_.get()) == 0) {
        av_frame_unref(picture_.get());
        av_frame_move_ref(picture_.get(), scratch_.get());
        ++pictures;
    }
    return pictures;
}

bool PictureToDib(const AVFrame* picture, std::vector<std::uint8_t>* dib) {
    if (!picture || picture->width <= 0 || picture->height <= 0) return false;
    const int width = picture->width, height = picture->height;
    // Rows take 3 bytes per pixel, rounded up to a multiple of 4: width 5 gives 15 bytes and a
    // stride of 16.
    const int stride = (width * 3 + 3) & ~3;
    dib->assign(sizeof(BITMAPINFOHEADER) + std::size_t(stride) * height, 0);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(stride) * DWORD(height);
    std::memcpy(dib->data(), &header, sizeof header);

    // Input and output sizes match, so the scaler only converts the picture's pixel format to
    // BGR24, the byte order of a 24-bit DIB.
    AvPointer<SwsContext> scaler(sws_getContext(width, height, AVPixelFormat(picture->format), width, height,
                                                AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) return false;
    // Bottom-up: start at the last row and walk backwards.
    std::uint8_t* last = dib->data() + sizeof header + std::size_t(stride) * (height - 1);
    std::uint8_t* planes[4] = {last, nullptr, nullptr, nullptr};
    // The negative stride makes sws_scale put the picture's top row in the DIB's last row and move
    // upward, the bottom-up order that a positive biHeight declares.
    int strides[4] = {-stride, 0, 0, 0};
    // Succeeds only when all height rows were written.
    return sws_scale(scaler.get(), picture->data, picture->linesize, 0, height, planes, strides) == height;
}

}  // namespace bench
