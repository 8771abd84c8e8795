#include "platform/avifile/frame_decoder.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/avifile/avi_limits.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}
// libavformat's table entry, only ever handled by pointer.
struct AVCodecTag;

namespace platform::avi {

void CodecContextFree::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void PacketFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void PictureFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void ScalerFree::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

namespace {

// FFmpeg logs to stderr; the module says what went wrong in its own words
// (AVIFileErrorText). Quiet from the moment the module is loaded, before
// anything of FFmpeg runs.
[[maybe_unused]] const bool kFfmpegQuiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

std::size_t RowBytes(std::int64_t width, int bits_per_pixel) {
    return std::size_t((width * bits_per_pixel / 8 + 3) & ~std::int64_t(3));
}

constexpr std::size_t kChunkHeaderBytes = 8;  // id and size, in front of a chunk's data
constexpr std::size_t kReadWindow = 64 * 1024;

bool IsUncompressed(const BITMAPINFOHEADER& format) {
    return format.biCompression == BI_RGB && (format.biBitCount == 24 || format.biBitCount == 32);
}

// The fourccs of most AVI video: MPEG-4 Part 2 (XviD, DivX and kin), H.264,
// Motion JPEG, MS MPEG-4 v3. Compared in upper case, as FFmpeg does.
struct KnownTag {
    char fourcc[5];
    AVCodecID id;
};
constexpr KnownTag kKnownTags[] = {
    {"XVID", AV_CODEC_ID_MPEG4}, {"DIVX", AV_CODEC_ID_MPEG4},     {"DX50", AV_CODEC_ID_MPEG4},
    {"FMP4", AV_CODEC_ID_MPEG4}, {"MP4V", AV_CODEC_ID_MPEG4},     {"H264", AV_CODEC_ID_H264},
    {"X264", AV_CODEC_ID_H264},  {"AVC1", AV_CODEC_ID_H264},      {"DAVC", AV_CODEC_ID_H264},
    {"MJPG", AV_CODEC_ID_MJPEG}, {"DIV3", AV_CODEC_ID_MSMPEG4V3}, {"MP43", AV_CODEC_ID_MSMPEG4V3},
};

DWORD UpperCase(DWORD fourcc) {
    DWORD upper = 0;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(fourcc >> (8 * i));
        upper |= DWORD(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) << (8 * i);
    }
    return upper;
}

AVCodecID KnownCodec(DWORD fourcc) {
    const DWORD upper = UpperCase(fourcc);
    for (const KnownTag& tag : kKnownTags) {
        const DWORD known = DWORD(tag.fourcc[0]) | DWORD(tag.fourcc[1]) << 8 | DWORD(tag.fourcc[2]) << 16 |
                            DWORD(tag.fourcc[3]) << 24;
        if (upper == known) return tag.id;
    }
    return AV_CODEC_ID_NONE;
}

// FFmpeg's RIFF table (hundreds of fourccs) lives in libavformat only. The
// module does not link it: with the libraries it pulls in beyond
// libavcodec's (about 40 of 136) it made loading the module some 40 to 70 ms
// slower here. It is loaded when a stream's fourcc is not one of the known
// ones, once, and stays loaded.
AVCodecID CodecFromFfmpegTable(DWORD fourcc) {
    using TagTables = const AVCodecTag* (*)();
    using FindCodec = AVCodecID (*)(const AVCodecTag* const*, unsigned int);
    struct Lookup {
        TagTables tables = nullptr;
        FindCodec find = nullptr;
    };
    static const Lookup lookup = [] {
        Lookup found;
        void* library = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!library) return found;
        found.tables = reinterpret_cast<TagTables>(dlsym(library, "avformat_get_riff_video_tags"));
        found.find = reinterpret_cast<FindCodec>(dlsym(library, "av_codec_get_id"));
        return found;
    }();
    if (!lookup.tables || !lookup.find) return AV_CODEC_ID_NONE;
    const AVCodecTag* const tables[] = {lookup.tables(), nullptr};
    return lookup.find(tables, fourcc);
}

// The stream's format names its codec, or else its stream handler does.
AVCodecID CodecFor(const VideoTrack& track) {
    for (const DWORD fourcc : {track.format.biCompression, track.handler})
        if (const AVCodecID id = KnownCodec(fourcc); id != AV_CODEC_ID_NONE) return id;
    for (const DWORD fourcc : {track.format.biCompression, track.handler})
        if (const AVCodecID id = CodecFromFfmpegTable(fourcc); id != AV_CODEC_ID_NONE) return id;
    return AV_CODEC_ID_NONE;
}

}  // namespace

// "XVID", or the hex value of a fourcc that is not four printable characters.
static std::string FourCCText(DWORD fourcc) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = char((fourcc >> (8 * i)) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", fourcc);
            return hex;
        }
        text += c;
    }
    return "'" + text + "'";
}

std::unique_ptr<FrameDecoder> FrameDecoder::Create(std::shared_ptr<const AviContents> file, int bits_per_pixel,
                                                   std::int64_t* decode_counter, std::string* why) {
    std::string unused;
    if (!why) why = &unused;
    if (!file || !file->layout.video || (bits_per_pixel != 24 && bits_per_pixel != 32)) {
        *why = "no video stream to decode";
        return nullptr;
    }
    const BITMAPINFOHEADER& format = file->layout.video->format;
    const std::int64_t width = format.biWidth;
    const std::int64_t height = std::abs(std::int64_t(format.biHeight));
    if (width <= 0 || height <= 0) {
        *why = "the video format's size, " + std::to_string(width) + " x " + std::to_string(format.biHeight) +
               ", is not a picture";
        return nullptr;
    }
    if (std::string limit = LimitExceeded(file->layout); !limit.empty()) {
        *why = limit;
        return nullptr;
    }

    std::unique_ptr<FrameDecoder> decoder(new FrameDecoder(std::move(file), bits_per_pixel, decode_counter));
    if (std::string problem = decoder->OpenCodec(); !problem.empty()) {
        *why = problem;
        return nullptr;
    }
    return decoder;
}

FrameDecoder::FrameDecoder(std::shared_ptr<const AviContents> file, int bits_per_pixel,
                           std::int64_t* decode_counter)
    : file_(std::move(file)),
      track_(*file_->layout.video),
      bits_per_pixel_(bits_per_pixel),
      width_(int(track_.format.biWidth)),
      height_(int(std::abs(std::int64_t(track_.format.biHeight)))),
      stride_(RowBytes(width_, bits_per_pixel)),
      decode_counter_(decode_counter) {
    const std::size_t count = track_.chunks.size();
    key_at_or_before_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        key_at_or_before_[i] = (track_.chunks[i].key || i == 0) ? std::int64_t(i) : key_at_or_before_[i - 1];
    state_.assign(count, ChunkState::unknown);
}

// The DIB is made with the first picture to put in it: a stream that gives
// none costs no frame's memory. Zero-filled, so that the padding of its
// rows, which no picture writes, reads the same every time.
void FrameDecoder::MakeDib() {
    if (dib_) return;
    dib_ = std::make_unique<GuardedBuffer>(sizeof(BITMAPINFOHEADER) + stride_ * std::size_t(height_),
                                           sizeof(BITMAPINFOHEADER));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width_;
    header.biHeight = height_;  // positive: rows bottom-up
    header.biPlanes = 1;
    header.biBitCount = WORD(bits_per_pixel_);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(stride_ * std::size_t(height_));
    std::memcpy(dib_->data(), &header, sizeof header);
}

FrameDecoder::~FrameDecoder() = default;

// Empty when the decoder is ready, else why not.
std::string FrameDecoder::OpenCodec() {
    const BITMAPINFOHEADER& format = track_.format;
    if (format.biCompression == BI_RGB) {
        if (IsUncompressed(format)) return {};
        return "uncompressed video of " + std::to_string(format.biBitCount) + " bits is not decoded, only 24 or 32";
    }

    const AVCodec* codec = avcodec_find_decoder(CodecFor(track_));
    if (!codec)
        return "no decoder for the video format " + FourCCText(format.biCompression) + " (stream handler " +
               FourCCText(track_.handler) + ")";
    const std::string cannot = "the decoder for " + FourCCText(format.biCompression) + " cannot be started";
    codec_.reset(avcodec_alloc_context3(codec));
    packet_.reset(av_packet_alloc());
    received_.reset(av_frame_alloc());
    picture_.reset(av_frame_alloc());
    if (!codec_ || !packet_ || !received_ || !picture_) return cannot;

    codec_->width = width_;
    codec_->height = height_;
    codec_->codec_tag = format.biCompression;
    codec_->bits_per_coded_sample = format.biBitCount;
    // One thread. Slice threads split only pictures coded in several slices
    // (FFmpeg's MPEG-4 Part 2 decoder has none; x264 and XviD files made the
    // usual way have one slice a picture): no gain. Frame threads hand each
    // picture out thread_count - 1 chunks late, so a jump costs that many
    // chunks more, and hold a picture each; on two cores they compete with
    // the rasteriser's threads. Measured on two shared cores, 2 frame
    // threads against 1, the loop playing the clip: 2160p H.264 0.94-1.03x
    // the passes/s at 1.05-1.19x the processor time a pass and +31 MiB
    // private memory; 1080p H.264 0.78-0.92x, +9 MiB. Decoding alone, 2160p
    // H.264 gains up to 1.8x only when the second core is idle.
    codec_->thread_count = 1;
    // The decoder sizes its pictures from the bitstream, not from the stream's
    // format: hold them to a few times the format's size, and never beyond
    // the largest picture played, so that a small file cannot make it
    // allocate pictures of any size. The decoders check their padded scratch
    // rows against the same limit, hence the margins.
    const std::int64_t margin = 64;
    codec_->max_pixels = std::min(4 * (width_ + margin) * (height_ + margin) + (std::int64_t(1) << 20),
                                  (kMaxPictureSide + margin) * (kMaxPictureSide + margin));
    if (!track_.extradata.empty()) {
        const std::size_t size = track_.extradata.size();
        codec_->extradata = static_cast<std::uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!codec_->extradata) return cannot;
        std::memcpy(codec_->extradata, track_.extradata.data(), size);
        codec_->extradata_size = int(size);
    }
    return avcodec_open2(codec_.get(), codec, nullptr) == 0 ? std::string() : cannot;
}

const BITMAPINFOHEADER* FrameDecoder::Frame(std::int64_t index) {
    failure_ = Failure::none;
    const std::int64_t count = std::int64_t(track_.chunks.size());
    if (count == 0) return Fail(Failure::no_frames);
    if (index < 0 || index >= count) return Fail(Failure::outside);
    if (index == dib_frame_) return Header();

    // The frame shows the latest picture at or before it. Each round decodes
    // the stretch from a key frame to the frame whose picture is wanted; a
    // stretch that gives no picture at all moves the search before its key,
    // and is not decoded again in this request.
    send_limit_ = count;
    without_picture_ = 0;
    leading_retry_left_ = true;
    std::int64_t until = index;
    std::int64_t decoded_for = -1;  // a guard: no frame is decoded for twice
    for (;;) {
        const std::int64_t source = PictureSource(until);
        if (source < 0 && start_gives_no_picture_) return Fail(Failure::none_from_start);
        if (source < 0 || state_[source] == ChunkState::broken) return Fail(Failure::undecodable);
        if (source == dib_source_) break;
        if (codec_ && picture_frame_ != source) {
            if (source == decoded_for) return Fail(Failure::undecodable);
            decoded_for = source;
            std::int64_t first_sent = source;
            if (Decode(source, &first_sent) == Feed::spent)
                return Fail(start_gives_no_picture_ && key_at_or_before_[source] == 0 ? Failure::none_from_start
                                                                                      : Failure::none_in_reach);
            if (picture_frame_ < 0) {
                // Nothing from first_sent to the source gave a picture.
                until = first_sent - 1;
                send_limit_ = std::min(send_limit_, first_sent);
            }
            continue;  // the source is now the picture out, or lies further back
        }
        dib_frame_ = dib_source_ = -1;  // the pixels are about to change
        MakeDib();
        if (!(codec_ ? ConvertPicture() : CopyUncompressed(source))) {
            if (!codec_) state_[source] = ChunkState::broken;
            return Fail(Failure::undecodable);
        }
        dib_source_ = source;
        break;
    }
    dib_frame_ = index;
    return Header();
}

const BITMAPINFOHEADER* FrameDecoder::Fail(Failure why) {
    failure_ = why;
    return nullptr;
}

// The frame whose picture frame `index` shows: itself, or for a dropped frame
// the nearest one before it that has a picture.
std::int64_t FrameDecoder::PictureSource(std::int64_t index) const {
    for (std::int64_t i = index; i >= 0; --i)
        if (track_.chunks[i].size != 0 && state_[i] != ChunkState::no_picture) return i;
    return -1;
}

// Decodes until the picture of `target` comes out or every frame up to it
// is known to give none; *first_sent is the first chunk this decoded (or
// would have). A frame known to lead its group (a B-frame that needs the key
// frame before) is decoded from the key before at once.
FrameDecoder::Feed FrameDecoder::Decode(std::int64_t target, std::int64_t* first_sent) {
    std::int64_t key = key_at_or_before_[target];
    if (state_[target] == ChunkState::leading_skip && key > 0) key = key_at_or_before_[key - 1];
    if (DecodeThrough(target, key, first_sent) == Feed::spent) return Feed::spent;
    if (picture_frame_ != target && state_[target] == ChunkState::leading_skip) {
        // An open group of pictures: this B-frame needs the previous one's
        // key frame. Only the few frames right after a key can be such, and
        // only for the frame asked for, so only those few chunks are
        // decoded twice in a request.
        if (leading_retry_left_ && key > 0 && target - key < kMaxLeadingFrames) {
            leading_retry_left_ = false;
            std::int64_t earlier = target;
            if (DecodeThrough(target, key_at_or_before_[key - 1], &earlier) == Feed::spent) return Feed::spent;
            *first_sent = std::min(*first_sent, earlier);
        }
        if (picture_frame_ != target && state_[target] == ChunkState::leading_skip)
            state_[target] = ChunkState::no_picture;
    }
    return Feed::resolved;
}

// Every frame up to target has given its picture or shown it gives none.
bool FrameDecoder::Resolved(std::int64_t target) const {
    return next_send_ > target && (pending_.empty() || pending_.front() > target);
}

// Going on from where the decoder stands beats a seek when the target still
// lies ahead of it and no key frame lies between. A decoder told the stream
// ends still gives out the pictures it holds back: a target sent already
// comes from those (the last frames of a stream with B-frames), while one
// not sent needs a seek.
bool FrameDecoder::CanContinueTo(std::int64_t target, std::int64_t key) const {
    if (target <= picture_frame_ || key > next_send_) return false;
    if (draining_) return !pending_.empty() && pending_.front() <= target && target < next_send_;
    const std::int64_t oldest = pending_.empty() ? next_send_ : pending_.front();
    return oldest <= target;
}

// Feeds the decoder until every frame up to `target` is resolved. Pictures
// come out in display order, one per frame: the k-th one belongs to the k-th
// frame sent, which is why they are matched by counting. Frames past the
// target are sent only while the decoder holds back one at or before it.
FrameDecoder::Feed FrameDecoder::DecodeThrough(std::int64_t target, std::int64_t key, std::int64_t* first_sent) {
    if (key == 0 && start_gives_no_picture_) return Feed::spent;
    if (!CanContinueTo(target, key)) Seek(key);
    *first_sent = std::min(*first_sent, next_send_);
    while (!Resolved(target)) {
        // Where the last picture is in the DIB already (or there is none),
        // the next one takes its place at once rather than arriving beside
        // it: two pictures at a time would keep a picture's buffers more in
        // the decoder's pool for good (12 MB at 2160p). picture_frame_ still
        // names it: a request for it finds it in the DIB (dib_source_), so
        // it is never converted again. One the request may still fall back
        // to stays until the next one is there.
        const bool replace = picture_frame_ < 0 || picture_frame_ == dib_source_;
        AVFrame* into = replace ? picture_.get() : received_.get();
        const int result = avcodec_receive_frame(codec_.get(), into);
        if (result == 0) {
            if (pending_.empty()) {  // more pictures than frames sent: not ours to show
                av_frame_unref(into);
                continue;
            }
            picture_frame_ = pending_.front();
            pending_.pop_front();
            if (!replace) {
                std::swap(picture_, received_);
                av_frame_unref(received_.get());
            }
            picture_since_seek_ = true;
            without_picture_ = 0;
            state_[picture_frame_] = ChunkState::unknown;
        } else if (result == AVERROR(EAGAIN)) {
            DropPicturelessChunks();
            if (Resolved(target)) break;
            if (without_picture_ >= kMaxChunksWithoutPicture) {
                // Decoding from the stream start gave nothing in all of them.
                if (seek_key_ == 0 && !picture_since_seek_ && sent_since_seek_ >= kMaxChunksWithoutPicture)
                    start_gives_no_picture_ = true;
                return Feed::spent;
            }
            if (!SendNextChunk()) break;
        } else if (result == AVERROR_EOF) {
            break;
        } else if (pending_.empty()) {
            break;
        } else {
            // A decode error: the oldest frame waiting gets no picture.
            state_[pending_.front()] = ChunkState::broken;
            pending_.pop_front();
        }
    }
    // Whatever is still waiting after the decoder ran dry gave no picture.
    if (!Resolved(target)) {
        for (std::int64_t frame : pending_) state_[frame] = ChunkState::no_picture;
        pending_.clear();
    }
    return Feed::resolved;
}

void FrameDecoder::Seek(std::int64_t key) {
    avcodec_flush_buffers(codec_.get());
    pending_.clear();
    av_frame_unref(picture_.get());
    picture_frame_ = -1;
    next_send_ = key;
    seek_key_ = key;
    sent_since_seek_ = 0;
    picture_since_seek_ = false;
    draining_ = false;
}

// Reads a chunk's 8-byte header and the first `size` bytes of its data into
// out, with one read. False when the file does not hold them (any more), or
// the header names another stream: an index pointing into the wrong place.
bool FrameDecoder::ReadChunk(const VideoChunk& chunk, std::uint8_t* out, std::size_t size) {
    if (!chunk.readable || chunk.offset < kChunkHeaderBytes || size > chunk.size) return false;
    if (!ReadFile(chunk.offset - kChunkHeaderBytes, out, kChunkHeaderBytes + size)) return false;
    const DWORD id = DWORD(out[0]) | (DWORD(out[1]) << 8) | (DWORD(out[2]) << 16) | (DWORD(out[3]) << 24);
    return ChunkStreamNumber(id) == track_.stream_number;
}

// Small chunks come through a window of the file that moves on as they are
// read: a stream of small chunks costs a read per window, not one per
// chunk. A read the window cannot take (a large chunk, or a window that
// would reach where a shrunken file no longer has bytes) goes to the file.
bool FrameDecoder::ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    const ByteSource& source = *file_->source;
    if (size > kReadWindow / 2) return source.ReadAt(offset, out, size);
    if (offset < window_at_ || offset - window_at_ + size > window_.size()) {
        window_.clear();
        if (offset > source.size()) return false;
        window_.resize(std::size_t(std::min<std::uint64_t>(kReadWindow, source.size() - offset)));
        window_at_ = offset;
        if (!source.ReadAt(offset, window_.data(), window_.size())) {
            window_.clear();
            return source.ReadAt(offset, out, size);
        }
        if (size > window_.size()) return false;
    }
    std::memcpy(out, window_.data() + (offset - window_at_), size);
    return true;
}

// The largest coded picture read: eight bytes a pixel of the stream's size
// (four times an uncompressed 16-bit picture) and a megabyte. A chunk that
// claims more is broken rather than read, so that what a frame costs stays
// bounded by the picture the stream declares.
std::uint32_t FrameDecoder::MaxCodedBytes() const {
    return std::uint32_t(8 * std::int64_t(width_) * height_ + (std::int64_t(1) << 20));
}

// Sends the next chunk that has data, or the end-of-stream signal that lets
// the decoder give out the pictures it holds back. False when all is sent;
// true also when the request's allowance of chunks without a picture is
// spent (read, sent or found broken: each costs), which the caller checks.
// Chunks this request has decoded already are not sent again: the decoder
// is drained before them.
bool FrameDecoder::SendNextChunk() {
    while (next_send_ < std::min(send_limit_, std::int64_t(track_.chunks.size()))) {
        if (without_picture_ >= kMaxChunksWithoutPicture) return true;
        const std::int64_t index = next_send_++;
        const VideoChunk& chunk = track_.chunks[index];
        if (chunk.size == 0) continue;  // a dropped frame: nothing to decode
        if (!chunk.readable || state_[index] == ChunkState::broken) {
            state_[index] = ChunkState::broken;
            continue;
        }
        ++without_picture_;
        ++sent_since_seek_;
        // Into a packet of FFmpeg's own: decoders read up to
        // AV_INPUT_BUFFER_PADDING_SIZE bytes past the data and want them zero.
        // The chunk's header is read into its front and skipped.
        av_packet_unref(packet_.get());
        if (chunk.size > MaxCodedBytes() || av_new_packet(packet_.get(), int(kChunkHeaderBytes + chunk.size)) < 0 ||
            !ReadChunk(chunk, packet_->data, chunk.size)) {
            state_[index] = ChunkState::broken;
            continue;
        }
        packet_->data += kChunkHeaderBytes;
        packet_->size = int(chunk.size);
        packet_->pts = packet_->dts = index;
        if (chunk.key) packet_->flags |= AV_PKT_FLAG_KEY;
        if (decode_counter_) ++*decode_counter_;
        if (avcodec_send_packet(codec_.get(), packet_.get()) < 0) {
            state_[index] = ChunkState::broken;
            continue;
        }
        pending_.push_back(index);
        return true;
    }
    if (draining_) return false;
    draining_ = true;
    return avcodec_send_packet(codec_.get(), nullptr) == 0;
}

// Called when the decoder wants more data: it then holds back at most
// has_b_frames pictures, so frames waiting beyond that gave no picture.
// Right after a seek those are leading B-frames, which come before the key
// picture in display order; later they are frames not coded, the newest ones.
void FrameDecoder::DropPicturelessChunks() {
    const std::size_t delay = std::size_t(std::max(0, codec_->has_b_frames));
    while (pending_.size() > delay) {
        if (picture_since_seek_) {
            state_[pending_.back()] = ChunkState::no_picture;
            pending_.pop_back();
        } else {
            // A frame right after the key frame may lead an open group, and
            // decoding from the key before may give it; none before the
            // stream's first key, nor far behind a key, can be such. Never
            // back from no_picture: the retry from an earlier key frame has
            // already failed for it.
            const std::int64_t frame = pending_.front();
            ChunkState& state = state_[frame];
            if (state == ChunkState::unknown)
                state = seek_key_ > 0 && frame - seek_key_ < kMaxLeadingFrames ? ChunkState::leading_skip
                                                                             : ChunkState::no_picture;
            pending_.pop_front();
        }
    }
}

// libswscale writes into the scratch picture, sized by FFmpeg's rules for
// what its converters may write; the DIB gets whole rows only, flipped,
// since swscale's rows run top-down and a DIB with positive height lists
// them bottom-up.
// libswscale writes a row of packed pixels in blocks of up to 16 pixels (its
// vector code) or pairs (its C code), and may finish a row's last block past
// the row's end. Rows of whole blocks end where the DIB's rows end: it then
// writes straight into the DIB, the top row last in memory, through a
// negative stride. Other widths go through a scratch picture of FFmpeg's own
// padded layout, and whole rows are copied from it: a block written past a
// row's end would land on the row above, already written.
bool FrameDecoder::WritesStraightIntoDib() const { return width_ % 16 == 0; }

bool FrameDecoder::ConvertPicture() {
    const AVFrame* picture = picture_.get();
    if (picture->width <= 0 || picture->height <= 0 || picture->format < 0) return false;
    const AVPixelFormat packed = bits_per_pixel_ == 24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture->width, picture->height,
                                       AVPixelFormat(picture->format), width_, height_, packed, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    if (WritesStraightIntoDib()) {
        std::uint8_t* top[4] = {Pixels() + std::size_t(height_ - 1) * stride_, nullptr, nullptr, nullptr};
        const int strides[4] = {-int(stride_), 0, 0, 0};
        if (sws_scale(scaler_.get(), picture->data, picture->linesize, 0, picture->height, top, strides) != height_)
            return false;
        return GuardHolds();
    }
    if (!scaled_) {
        scaled_.reset(av_frame_alloc());
        if (!scaled_) return false;
        scaled_->format = packed;
        scaled_->width = width_;
        scaled_->height = height_;
        if (av_frame_get_buffer(scaled_.get(), 0) < 0) {
            scaled_.reset();
            return false;
        }
    }
    if (sws_scale(scaler_.get(), picture->data, picture->linesize, 0, picture->height, scaled_->data,
                  scaled_->linesize) != height_)
        return false;
    const std::size_t row_bytes = std::size_t(width_) * std::size_t(bits_per_pixel_ / 8);
    for (int row = 0; row < height_; ++row)
        std::memcpy(Pixels() + std::size_t(height_ - 1 - row) * stride_,
                    scaled_->data[0] + std::ptrdiff_t(row) * scaled_->linesize[0], row_bytes);
    return GuardHolds();
}

// A breach of the DIB's guard means a buffer was sized wrong: a finding to
// stop at in a sanitizer build, a frame not shown otherwise.
bool FrameDecoder::GuardHolds() {
    if (dib_->Intact()) return true;
    std::fprintf(stderr, "avifil32: a write ran past the %d x %d, %d-bit frame buffer\n", width_, height_,
                 bits_per_pixel_);
    if (GuardedBuffer::kSanitized) std::abort();
    return false;
}

// BI_RGB frames are DIB rows already: bottom-up for a positive height,
// padded to 4 bytes. Only the pixel size and the row order may differ.
bool FrameDecoder::CopyUncompressed(std::int64_t index) {
    const VideoChunk& chunk = track_.chunks[index];
    const int source_bytes = track_.format.biBitCount / 8;
    const int target_bytes = bits_per_pixel_ / 8;
    const std::size_t source_stride = RowBytes(width_, track_.format.biBitCount);
    const std::size_t source_bytes_needed = source_stride * std::size_t(height_);
    if (chunk.size < source_bytes_needed) return false;
    chunk_bytes_.resize(kChunkHeaderBytes + source_bytes_needed);
    if (!ReadChunk(chunk, chunk_bytes_.data(), source_bytes_needed)) return false;
    if (decode_counter_) ++*decode_counter_;

    const std::uint8_t* source = chunk_bytes_.data() + kChunkHeaderBytes;
    const bool bottom_up = track_.format.biHeight > 0;
    for (int row = 0; row < height_; ++row) {
        const std::uint8_t* from = source + std::size_t(bottom_up ? row : height_ - 1 - row) * source_stride;
        std::uint8_t* to = Pixels() + std::size_t(row) * stride_;
        if (source_bytes == target_bytes) {
            std::memcpy(to, from, std::size_t(width_) * target_bytes);
            continue;
        }
        for (int x = 0; x < width_; ++x, from += source_bytes, to += target_bytes) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            if (target_bytes == 4) to[3] = 0xFF;
        }
    }
    return true;
}

}  // namespace platform::avi
