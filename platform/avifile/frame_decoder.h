// Turns the chunks of an AVI file's video stream into packed DIBs.
//
// A FrameDecoder owns one libavcodec decoder and remembers where it stands:
// the frame whose picture its DIB holds, and the chunks sent but not yet
// given back as pictures. Asking for the same frame again costs nothing,
// asking for the next one costs one decode step, any other frame flushes the
// decoder and decodes forward from the key frame at or before it. What a
// request may cost beyond that is bounded (avi_limits.h): each chunk is
// decoded at most once per request, and a request ends after
// kMaxChunksWithoutPicture chunks that gave no picture.
//
// Frame n is the n-th video chunk. Decoders that reorder pictures (MPEG-4
// with B-frames, also "packed" in one chunk with a small placeholder chunk
// after it; H.264) hand pictures back late but in display order, so the k-th
// picture out is frame k: pictures are matched to frames by counting, not
// by time stamps, which in AVI are decode order. A zero-byte chunk, or one
// the decoder turns into no picture, shows the picture of the frame before.
//
// The DIB is 32-bit (or 24-bit) BGR, bottom-up, rows padded to 4 bytes, in a
// GuardedBuffer. libswscale converts straight into it where the rows are
// whole blocks of its stores (widths of a multiple of 16); for other widths
// it may write past the last pixel of a row, so it converts into a scratch
// picture that FFmpeg allocates by its own alignment rules, and only whole
// rows are copied into the DIB. 32-bit pixels carry 0xFF in their fourth
// byte.
// Uncompressed BI_RGB streams of 24 or 32 bits are copied without a decoder.
// Chunks are read from the file when they are decoded; a chunk whose header
// does not name the stream, that the file no longer holds, or that claims
// more than eight bytes a pixel of the stream's size, is broken.
// What it does not do: palettised or 16-bit uncompressed video, pictures
// beyond the limits of avi_limits.h, coded pictures far larger than the
// stream's format says (beyond about four times its area such a frame gives
// no picture), audio.
#pragma once

#include "platform/avifile/guarded_buffer.h"
#include "platform/avifile/riff_reader.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace platform::avi {

struct CodecContextFree {
    void operator()(AVCodecContext* context) const;
};
struct PacketFree {
    void operator()(AVPacket* packet) const;
};
struct PictureFree {
    void operator()(AVFrame* frame) const;
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const;
};

class FrameDecoder {
public:
    // Why the last Frame() gave no frame.
    enum class Failure : std::uint8_t {
        none,
        no_frames,       // the stream has no frames
        outside,         // the index lies outside the stream
        undecodable,     // the frame's chunk, or the one it shows, is broken or gives no picture
        none_in_reach,   // no picture in the kMaxChunksWithoutPicture chunks before the frame
        none_from_start, // the stream gives no picture in its first kMaxChunksWithoutPicture chunks
    };

    // Empty, with *why for a person, when no decoder exists for the stream's
    // format, the format's size is unusable, or bits_per_pixel is not 24 or
    // 32. decode_counter, when given, is raised by one for each chunk handed
    // to the decoder; it must outlive the FrameDecoder.
    static std::unique_ptr<FrameDecoder> Create(std::shared_ptr<const AviContents> file, int bits_per_pixel,
                                                std::int64_t* decode_counter, std::string* why);
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // The DIB of frame `index` (0 = first chunk), valid until the next call.
    // Null when the index is out of range or the frame cannot be decoded;
    // failure() then says which.
    const BITMAPINFOHEADER* Frame(std::int64_t index);
    Failure failure() const { return failure_; }

    int bits_per_pixel() const { return bits_per_pixel_; }

private:
    // no_picture: the decoder gives nothing for it, it shows the frame before.
    // leading_skip: right after a seek the decoder dropped it (a B-frame that
    // needs the key frame before); decoding from an earlier key may give it.
    enum class ChunkState : std::uint8_t { unknown, no_picture, leading_skip, broken };

    // How feeding the decoder for a frame ended: every frame up to it
    // resolved (a picture, or none), or the request's allowance of chunks
    // without a picture spent.
    enum class Feed : std::uint8_t { resolved, spent };

    FrameDecoder(std::shared_ptr<const AviContents> file, int bits_per_pixel, std::int64_t* decode_counter);
    std::string OpenCodec();
    const BITMAPINFOHEADER* Fail(Failure why);
    std::int64_t PictureSource(std::int64_t index) const;
    Feed Decode(std::int64_t target, std::int64_t* first_sent);
    Feed DecodeThrough(std::int64_t target, std::int64_t key, std::int64_t* first_sent);
    bool Resolved(std::int64_t target) const;
    bool CanContinueTo(std::int64_t target, std::int64_t key) const;
    void Seek(std::int64_t key);
    bool SendNextChunk();
    void DropPicturelessChunks();
    bool ReadChunk(const VideoChunk& chunk, std::uint8_t* out, std::size_t size);
    bool ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size);
    std::uint32_t MaxCodedBytes() const;
    bool WritesStraightIntoDib() const;
    bool ConvertPicture();
    bool CopyUncompressed(std::int64_t index);
    bool GuardHolds();
    void MakeDib();
    const BITMAPINFOHEADER* Header() const { return reinterpret_cast<const BITMAPINFOHEADER*>(dib_->data()); }
    std::uint8_t* Pixels() { return dib_->data() + sizeof(BITMAPINFOHEADER); }

    std::shared_ptr<const AviContents> file_;
    const VideoTrack& track_;
    int bits_per_pixel_;
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    std::int64_t* decode_counter_;

    std::unique_ptr<AVCodecContext, CodecContextFree> codec_;  // null for uncompressed video
    std::unique_ptr<AVPacket, PacketFree> packet_;
    std::unique_ptr<AVFrame, PictureFree> received_;
    // The last picture out of the decoder; let go of once it is in the DIB
    // and the decoder is asked for the next one.
    std::unique_ptr<AVFrame, PictureFree> picture_;
    std::unique_ptr<AVFrame, PictureFree> scaled_;   // libswscale's output where it cannot write the DIB itself
    std::unique_ptr<SwsContext, ScalerFree> scaler_;

    std::vector<std::int64_t> key_at_or_before_;
    std::vector<ChunkState> state_;
    std::deque<std::int64_t> pending_;  // frames sent, pictures not yet out, in order
    std::int64_t next_send_ = 0;
    std::int64_t picture_frame_ = -1;  // frame of the last picture out of the decoder
    bool picture_since_seek_ = false;  // tells a skipped leading B-frame from a skipped frame
    bool draining_ = false;
    std::int64_t seek_key_ = 0;        // where the decoder started decoding last
    std::int64_t sent_since_seek_ = 0;

    // The request in progress: chunks from send_limit_ on were decoded in it
    // already; chunks handed to the decoder since the last picture came out.
    std::int64_t send_limit_ = 0;
    std::int64_t without_picture_ = 0;
    bool leading_retry_left_ = true;
    bool start_gives_no_picture_ = false;  // decoding from chunk 0 spent a request's allowance
    Failure failure_ = Failure::none;

    std::vector<std::uint8_t> chunk_bytes_;  // an uncompressed frame as read, behind its chunk header
    std::vector<std::uint8_t> window_;       // file bytes from window_at_ on, for small chunks
    std::uint64_t window_at_ = 0;
    std::unique_ptr<GuardedBuffer> dib_;  // header, then pixel rows; made with the first picture
    std::int64_t dib_frame_ = -1;    // frame asked for last
    std::int64_t dib_source_ = -1;   // frame whose picture the pixels hold
};

}  // namespace platform::avi
