// The clip decoded straight through libavformat and libavcodec, beside the
// AVI module: the limits and cost models the benchmark compares the demo
// with.
//
// What it does: reads every video packet of an AVI file into memory once,
// with its key-frame flag; decodes them with a decoder set up as the AVI
// module sets up its own (one thread); converts a picture to the packed
// 24-bit bottom-up DIB that the engine's texture loader takes.
//
// What it does NOT do: play audio, or pretend to be the AVI module (frame
// numbering is packet order, which is what the clip has).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace bench {

struct AvDeleter {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
    void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
    void operator()(AVFrame* p) const { av_frame_free(&p); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(SwsContext* p) const { sws_freeContext(p); }
};
template <class T>
using AvPointer = std::unique_ptr<T, AvDeleter>;

class ClipPackets {
public:
    // False, with *error, when the file has no video stream libavformat
    // can read.
    bool Load(const std::string& path, std::string* error);

    int Count() const { return int(packets_.size()); }
    const AVPacket* Packet(int n) const { return packets_[std::size_t(n)].get(); }
    // The nearest key frame at or before n (0 when there is none).
    int KeyFrameAtOrBefore(int n) const;
    const AVCodecParameters* Parameters() const { return parameters_.get(); }

private:
    std::vector<AvPointer<AVPacket>> packets_;
    AvPointer<AVCodecParameters> parameters_;
};

// One libavcodec decoder for the clip's stream.
class Decoder {
public:
    bool Open(const AVCodecParameters* parameters, std::string* error);
    // Sends a packet (null: end of stream) and takes every picture it
    // gives; returns how many. The last one stays in Picture().
    int Decode(const AVPacket* packet);
    const AVFrame* Picture() const { return picture_.get(); }

private:
    AvPointer<AVCodecContext> context_;
    AvPointer<AVFrame> picture_;
    AvPointer<AVFrame> scratch_;
};

// A picture as a packed 24-bit bottom-up DIB: header, then rows padded to
// 4 bytes. False when the conversion is not possible.
bool PictureToDib(const AVFrame* picture, std::vector<std::uint8_t>* dib);

}  // namespace bench
