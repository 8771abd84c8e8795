#include "platform/avifile/riff_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace platform::avi {
namespace {

constexpr DWORD kRiff = MakeFourCC('R', 'I', 'F', 'F');
constexpr DWORD kList = MakeFourCC('L', 'I', 'S', 'T');
constexpr DWORD kAvi = MakeFourCC('A', 'V', 'I', ' ');
constexpr DWORD kHdrl = MakeFourCC('h', 'd', 'r', 'l');
constexpr DWORD kStrl = MakeFourCC('s', 't', 'r', 'l');
constexpr DWORD kStrh = MakeFourCC('s', 't', 'r', 'h');
constexpr DWORD kStrf = MakeFourCC('s', 't', 'r', 'f');
constexpr DWORD kMovi = MakeFourCC('m', 'o', 'v', 'i');
constexpr DWORD kRec = MakeFourCC('r', 'e', 'c', ' ');
constexpr DWORD kIdx1 = MakeFourCC('i', 'd', 'x', '1');
constexpr DWORD kAuds = MakeFourCC('a', 'u', 'd', 's');

constexpr int kMaxStreams = 100;  // chunk ids carry the stream number in two digits
constexpr std::size_t kMaxExtradata = 1u << 20;
constexpr int kMaxListDepth = 4;  // 'rec ' lists inside 'movi'; deeper nesting is not AVI

// The file seen through a small window that moves with the walk: chunk
// headers and index entries lie close together, so a few reads serve many
// fields, and nothing larger than the window is ever held.
class Reader {
public:
    explicit Reader(const ByteSource& source) : source_(source), size_(source.size()) {}

    std::uint64_t size() const { return size_; }

    // Little-endian fields; 0 where the bytes are not there.
    std::uint32_t U32(std::uint64_t at) {
        const std::uint8_t* p = Bytes(at, 4);
        if (!p) return 0;
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    std::uint16_t U16(std::uint64_t at) {
        const std::uint8_t* p = Bytes(at, 2);
        return p ? std::uint16_t(p[0] | (p[1] << 8)) : 0;
    }
    // n bytes from at on, straight from the source; empty when not there.
    std::vector<std::uint8_t> Copy(std::uint64_t at, std::size_t n) {
        std::vector<std::uint8_t> out(n);
        if (n > 0 && !source_.ReadAt(at, out.data(), n)) out.clear();
        return out;
    }

private:
    static constexpr std::size_t kWindow = 16 * 1024;

    const std::uint8_t* Bytes(std::uint64_t at, std::size_t n) {
        if (at > size_ || n > size_ - at) return nullptr;
        if (at < start_ || at + n > start_ + window_.size()) {
            window_.resize(std::size_t(std::min<std::uint64_t>(kWindow, size_ - at)));
            start_ = at;
            if (!source_.ReadAt(at, window_.data(), window_.size())) {
                window_.clear();
                return nullptr;
            }
        }
        return window_.data() + (at - start_);
    }

    const ByteSource& source_;
    std::uint64_t size_;
    std::uint64_t start_ = 0;
    std::vector<std::uint8_t> window_;
};

// RIFF ids are four printable characters ('00dc', 'LIST', 'rec ', ...).
bool IsFourCC(DWORD id) {
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (id >> (8 * i)) & 0xFFu;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// A chunk as found: its data range, clamped to the enclosing range.
struct Chunk {
    DWORD id = 0;
    DWORD list_type = 0;  // for 'LIST' and 'RIFF': the form fourcc
    std::uint64_t data = 0;  // first data byte (for lists: the form fourcc)
    std::uint64_t declared = 0;  // size as written
    std::uint64_t available = 0;  // bytes of it that lie inside the range
};

// Visits the chunks in [begin, end). Stops at the first header that does not
// fit or is no chunk id, or when visit returns false. Sizes are padded to
// even, as RIFF wants.
void ForEachChunk(Reader& file, std::uint64_t begin, std::uint64_t end,
                  const std::function<bool(const Chunk&)>& visit) {
    end = std::min<std::uint64_t>(end, file.size());
    std::uint64_t at = begin;
    while (at + 8 <= end) {
        Chunk chunk;
        chunk.id = file.U32(at);
        if (!IsFourCC(chunk.id)) return;
        chunk.declared = file.U32(at + 4);
        chunk.data = at + 8;
        chunk.available = std::min(chunk.declared, end - chunk.data);
        if (chunk.id == kList || chunk.id == kRiff) chunk.list_type = file.U32(chunk.data);
        if (!visit(chunk)) return;
        at = chunk.data + chunk.declared + (chunk.declared & 1);  // 64-bit: cannot wrap
    }
}

bool IsList(const Chunk& chunk, DWORD type) {
    return chunk.id == kList && chunk.list_type == type && chunk.available >= 4;
}

bool IsVideoChunkOf(DWORD id, int stream) {
    const DWORD kind = id >> 16;
    return ChunkStreamNumber(id) == stream && (kind == ('d' | ('c' << 8)) || kind == ('d' | ('b' << 8)));
}

void ReadVideoFormat(Reader& file, const Chunk& strf, VideoTrack& video) {
    if (strf.available < sizeof(BITMAPINFOHEADER)) return;  // leaves a zero format: no decoder
    const std::uint64_t p = strf.data;
    video.format_at = p;
    BITMAPINFOHEADER& f = video.format;
    f.biSize = file.U32(p);
    f.biWidth = LONG(file.U32(p + 4));
    f.biHeight = LONG(file.U32(p + 8));
    f.biPlanes = file.U16(p + 12);
    f.biBitCount = file.U16(p + 14);
    f.biCompression = file.U32(p + 16);
    f.biSizeImage = file.U32(p + 20);
    f.biXPelsPerMeter = LONG(file.U32(p + 24));
    f.biYPelsPerMeter = LONG(file.U32(p + 28));
    f.biClrUsed = file.U32(p + 32);
    f.biClrImportant = file.U32(p + 36);
    const std::uint64_t extra = std::min<std::uint64_t>(strf.available - 40, kMaxExtradata);
    video.extradata = file.Copy(p + 40, std::size_t(extra));
}

void ReadStreamList(Reader& file, const Chunk& strl, AviLayout& layout) {
    const int number = int(layout.streams.size());
    StreamHeader header;
    Chunk strh_chunk, strf_chunk;
    ForEachChunk(file, strl.data + 4, strl.data + strl.available, [&](const Chunk& c) {
        if (c.id == kStrh && strh_chunk.id == 0) strh_chunk = c;
        if (c.id == kStrf && strf_chunk.id == 0) strf_chunk = c;
        return true;
    });
    if (strh_chunk.available >= 8) {
        header.type = file.U32(strh_chunk.data);
        header.handler = file.U32(strh_chunk.data + 4);
    }
    if (header.type == kAuds && strf_chunk.available >= 2) header.format_tag = file.U16(strf_chunk.data);
    layout.streams.push_back(header);

    if (header.type != streamtypeVIDEO || layout.video || strh_chunk.available < 36) return;
    VideoTrack video;
    video.stream_number = number;
    video.handler = header.handler;
    video.scale = file.U32(strh_chunk.data + 20);
    video.rate = file.U32(strh_chunk.data + 24);
    const DWORD start = file.U32(strh_chunk.data + 28);
    video.start = start <= 0x00FFFFFFu ? LONG(start) : 0;  // keeps start + length far from overflow
    video.header_length = file.U32(strh_chunk.data + 32);
    ReadVideoFormat(file, strf_chunk, video);
    layout.video = std::move(video);
}

void ReadHeaderList(Reader& file, const Chunk& hdrl, AviLayout& layout) {
    ForEachChunk(file, hdrl.data + 4, hdrl.data + hdrl.available, [&](const Chunk& c) {
        if (IsList(c, kStrl)) ReadStreamList(file, c, layout);
        return int(layout.streams.size()) < kMaxStreams;
    });
}

// Keeps one more video chunk; false (and the track marked) at the limit.
bool AddChunk(VideoTrack& video, const VideoChunk& chunk) {
    if (video.chunks.size() >= kMaxVideoChunks) {
        video.too_many_chunks = true;
        return false;
    }
    video.chunks.push_back(chunk);
    return true;
}

// Collects the video chunks of 'movi' in file order, descending into 'rec '.
// Stops at a chunk that reaches past the end of the file (a cut-off file).
void WalkMovi(Reader& file, std::uint64_t begin, std::uint64_t end, int depth, VideoTrack& video,
              bool& cut_off) {
    ForEachChunk(file, begin, end, [&](const Chunk& c) {
        if (c.available < c.declared && c.id != kList) {
            cut_off = true;
            return false;
        }
        if (IsList(c, kRec) && depth < kMaxListDepth) {
            WalkMovi(file, c.data + 4, c.data + c.available, depth + 1, video, cut_off);
        } else if (IsVideoChunkOf(c.id, video.stream_number)) {
            if (!AddChunk(video, {c.data, std::uint32_t(c.declared), false, true})) cut_off = true;
        }
        return !cut_off;
    });
}

// idx1 offsets count either from the 'movi' fourcc or from the file start.
// The first entry decides: whichever reading finds that entry's own chunk id
// at the place it points to; failing both, small offsets are relative.
std::uint64_t IndexBase(Reader& file, const Chunk& idx1, std::uint64_t movi_fourcc) {
    const DWORD id = file.U32(idx1.data);
    const std::uint64_t offset = file.U32(idx1.data + 8);
    if (file.U32(movi_fourcc + offset) == id && movi_fourcc + offset + 8 <= file.size()) return movi_fourcc;
    if (file.U32(offset) == id && offset + 8 <= file.size()) return 0;
    return offset < movi_fourcc ? movi_fourcc : 0;
}

// The chunk headers the entries point to are not read here (that would be a
// read per frame, all over the file): the decoder checks each chunk's header
// when it reads the chunk.
void ReadIndex(Reader& file, const Chunk& idx1, std::uint64_t movi_fourcc, VideoTrack& video) {
    const std::uint64_t entries = idx1.available / 16;
    if (entries == 0) return;
    const std::uint64_t base = IndexBase(file, idx1, movi_fourcc);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t e = idx1.data + 16 * i;
        const DWORD id = file.U32(e);
        if (!IsFourCC(id)) break;
        if (!IsVideoChunkOf(id, video.stream_number)) continue;
        VideoChunk chunk;
        chunk.offset = base + file.U32(e + 8) + 8;
        chunk.size = file.U32(e + 12);
        chunk.key = (file.U32(e + 4) & kAviIndexKeyFrame) != 0;
        chunk.readable = chunk.offset + chunk.size <= file.size();
        if (!AddChunk(video, chunk)) break;
    }
    video.indexed = !video.chunks.empty();
}

// Without an index nothing says where key frames are: the first frame is one,
// and uncompressed frames all are.
void MarkKeyFrames(VideoTrack& video) {
    if (video.chunks.empty()) return;
    video.chunks[0].key = true;
    if (!video.indexed && video.format.biCompression == BI_RGB)
        for (VideoChunk& chunk : video.chunks) chunk.key = true;
}

}  // namespace

// "NN" of a chunk id, or -1 when the first two characters are not digits.
int ChunkStreamNumber(DWORD id) {
    const int tens = int(id & 0xFF) - '0';
    const int ones = int((id >> 8) & 0xFF) - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return -1;
    return tens * 10 + ones;
}

bool MemoryBytes::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
}

FileBytes::~FileBytes() {
    if (fd_ >= 0) close(fd_);
}

bool FileBytes::ReadAt(std::uint64_t offset, void* out, std::size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (n > 0) {
        const ssize_t got = pread(fd_, bytes, n, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank
        bytes += got;
        offset += std::uint64_t(got);
        n -= std::size_t(got);
    }
    return true;
}

std::optional<AviLayout> ReadAviLayout(std::span<const std::uint8_t> bytes) {
    return ReadAviLayout(MemoryBytes(bytes));
}

std::optional<AviLayout> ReadAviLayout(const ByteSource& source) {
    Reader file(source);
    if (file.size() < 12 || file.U32(0) != kRiff || file.U32(8) != kAvi) return std::nullopt;
    // A RIFF size past the end of the file is a cut-off file: read what is there.
    const std::uint64_t riff_end = std::min<std::uint64_t>(8 + std::uint64_t(file.U32(4)), file.size());

    AviLayout layout;
    bool have_header = false;
    Chunk movi, idx1;
    ForEachChunk(file, 12, riff_end, [&](const Chunk& c) {
        if (IsList(c, kHdrl) && !have_header) {
            have_header = true;
            ReadHeaderList(file, c, layout);
        } else if (IsList(c, kMovi) && movi.id == 0) {
            movi = c;
        } else if (c.id == kIdx1 && idx1.id == 0) {
            idx1 = c;
        }
        return true;
    });
    if (!have_header) return std::nullopt;
    layout.has_index = idx1.id != 0 && idx1.available >= 16;

    if (layout.video) {
        VideoTrack& video = *layout.video;
        if (layout.has_index) ReadIndex(file, idx1, movi.data, video);
        if (!video.indexed && movi.id != 0) {
            bool cut_off = false;
            WalkMovi(file, movi.data + 4, movi.data + movi.available, 0, video, cut_off);
        }
        MarkKeyFrames(video);
    }
    return layout;
}

}  // namespace platform::avi
