#include "platform/avifile/riff_reader.h"

#include <algorithm>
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

using Bytes = std::span<const std::uint8_t>;

std::uint32_t U32(Bytes bytes, std::uint64_t at) {
    if (at + 4 > bytes.size()) return 0;
    const std::uint8_t* p = bytes.data() + at;
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

std::uint16_t U16(Bytes bytes, std::uint64_t at) {
    if (at + 2 > bytes.size()) return 0;
    return std::uint16_t(bytes[at] | (bytes[at + 1] << 8));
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
// fit or when visit returns false. Sizes are padded to even, as RIFF wants.
void ForEachChunk(Bytes file, std::uint64_t begin, std::uint64_t end,
                  const std::function<bool(const Chunk&)>& visit) {
    end = std::min<std::uint64_t>(end, file.size());
    std::uint64_t at = begin;
    while (at + 8 <= end) {
        Chunk chunk;
        chunk.id = U32(file, at);
        chunk.declared = U32(file, at + 4);
        chunk.data = at + 8;
        chunk.available = std::min(chunk.declared, end - chunk.data);
        if (chunk.id == kList || chunk.id == kRiff) chunk.list_type = U32(file, chunk.data);
        if (!visit(chunk)) return;
        at = chunk.data + chunk.declared + (chunk.declared & 1);  // 64-bit: cannot wrap
    }
}

bool IsList(const Chunk& chunk, DWORD type) {
    return chunk.id == kList && chunk.list_type == type && chunk.available >= 4;
}

// "NN" of a chunk id, or -1 when the first two characters are not digits.
int StreamNumberOf(DWORD id) {
    const int tens = int(id & 0xFF) - '0';
    const int ones = int((id >> 8) & 0xFF) - '0';
    if (tens < 0 || tens > 9 || ones < 0 || ones > 9) return -1;
    return tens * 10 + ones;
}

bool IsVideoChunkOf(DWORD id, int stream) {
    const DWORD kind = id >> 16;
    return StreamNumberOf(id) == stream && (kind == ('d' | ('c' << 8)) || kind == ('d' | ('b' << 8)));
}

void ReadVideoFormat(Bytes file, const Chunk& strf, VideoTrack& video) {
    if (strf.available < sizeof(BITMAPINFOHEADER)) return;  // leaves a zero format: no decoder
    const std::uint64_t p = strf.data;
    BITMAPINFOHEADER& f = video.format;
    f.biSize = U32(file, p);
    f.biWidth = LONG(U32(file, p + 4));
    f.biHeight = LONG(U32(file, p + 8));
    f.biPlanes = U16(file, p + 12);
    f.biBitCount = U16(file, p + 14);
    f.biCompression = U32(file, p + 16);
    f.biSizeImage = U32(file, p + 20);
    f.biXPelsPerMeter = LONG(U32(file, p + 24));
    f.biYPelsPerMeter = LONG(U32(file, p + 28));
    f.biClrUsed = U32(file, p + 32);
    f.biClrImportant = U32(file, p + 36);
    const std::uint64_t extra = std::min<std::uint64_t>(strf.available - 40, kMaxExtradata);
    video.extradata.assign(file.begin() + p + 40, file.begin() + p + 40 + extra);
}

void ReadStreamList(Bytes file, const Chunk& strl, AviLayout& layout) {
    const int number = int(layout.streams.size());
    StreamHeader header;
    Chunk strh_chunk, strf_chunk;
    ForEachChunk(file, strl.data + 4, strl.data + strl.available, [&](const Chunk& c) {
        if (c.id == kStrh && strh_chunk.id == 0) strh_chunk = c;
        if (c.id == kStrf && strf_chunk.id == 0) strf_chunk = c;
        return true;
    });
    if (strh_chunk.available >= 8) {
        header.type = U32(file, strh_chunk.data);
        header.handler = U32(file, strh_chunk.data + 4);
    }
    if (header.type == kAuds && strf_chunk.available >= 2) header.format_tag = U16(file, strf_chunk.data);
    layout.streams.push_back(header);

    if (header.type != streamtypeVIDEO || layout.video || strh_chunk.available < 36) return;
    VideoTrack video;
    video.stream_number = number;
    video.handler = header.handler;
    video.scale = U32(file, strh_chunk.data + 20);
    video.rate = U32(file, strh_chunk.data + 24);
    const DWORD start = U32(file, strh_chunk.data + 28);
    video.start = start <= 0x00FFFFFFu ? LONG(start) : 0;  // keeps start + length far from overflow
    video.header_length = U32(file, strh_chunk.data + 32);
    ReadVideoFormat(file, strf_chunk, video);
    layout.video = std::move(video);
}

void ReadHeaderList(Bytes file, const Chunk& hdrl, AviLayout& layout) {
    ForEachChunk(file, hdrl.data + 4, hdrl.data + hdrl.available, [&](const Chunk& c) {
        if (IsList(c, kStrl)) ReadStreamList(file, c, layout);
        return int(layout.streams.size()) < kMaxStreams;
    });
}

// Collects the video chunks of 'movi' in file order, descending into 'rec '.
// Stops at a chunk that reaches past the end of the file (a cut-off file).
void WalkMovi(Bytes file, std::uint64_t begin, std::uint64_t end, int depth, VideoTrack& video,
              bool& cut_off) {
    ForEachChunk(file, begin, end, [&](const Chunk& c) {
        if (c.available < c.declared && c.id != kList) {
            cut_off = true;
            return false;
        }
        if (IsList(c, kRec) && depth < kMaxListDepth) {
            WalkMovi(file, c.data + 4, c.data + c.available, depth + 1, video, cut_off);
        } else if (IsVideoChunkOf(c.id, video.stream_number)) {
            video.chunks.push_back({c.data, std::uint32_t(c.declared), false, true});
        }
        return !cut_off;
    });
}

// idx1 offsets count either from the 'movi' fourcc or from the file start.
// The first entry decides: whichever reading finds that entry's own chunk id
// at the place it points to; failing both, small offsets are relative.
std::uint64_t IndexBase(Bytes file, const Chunk& idx1, std::uint64_t movi_fourcc) {
    const DWORD id = U32(file, idx1.data);
    const std::uint64_t offset = U32(file, idx1.data + 8);
    if (U32(file, movi_fourcc + offset) == id && movi_fourcc + offset + 8 <= file.size()) return movi_fourcc;
    if (U32(file, offset) == id && offset + 8 <= file.size()) return 0;
    return offset < movi_fourcc ? movi_fourcc : 0;
}

void ReadIndex(Bytes file, const Chunk& idx1, std::uint64_t movi_fourcc, VideoTrack& video) {
    const std::uint64_t entries = idx1.available / 16;
    if (entries == 0) return;
    const std::uint64_t base = IndexBase(file, idx1, movi_fourcc);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t e = idx1.data + 16 * i;
        const DWORD id = U32(file, e);
        if (!IsVideoChunkOf(id, video.stream_number)) continue;
        VideoChunk chunk;
        const std::uint64_t header = base + U32(file, e + 8);
        chunk.offset = header + 8;
        chunk.size = U32(file, e + 12);
        chunk.key = (U32(file, e + 4) & kAviIndexKeyFrame) != 0;
        // The data must lie in the file, under a header of this stream.
        chunk.readable = chunk.offset + chunk.size <= file.size() &&
                         StreamNumberOf(U32(file, header)) == video.stream_number;
        video.chunks.push_back(chunk);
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

std::optional<AviLayout> ReadAviLayout(Bytes file) {
    if (file.size() < 12 || U32(file, 0) != kRiff || U32(file, 8) != kAvi) return std::nullopt;
    // A RIFF size past the end of the file is a cut-off file: read what is there.
    const std::uint64_t riff_end = std::min<std::uint64_t>(8 + std::uint64_t(U32(file, 4)), file.size());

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
