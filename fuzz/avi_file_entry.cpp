// The AVI module on untrusted bytes: the reader alone, then the exported
// functions in the order and with the arguments the engine uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/allocation_watch.h"
#include "fuzz/fuzz_entries.h"
#include "fuzz/linked_avi_module.h"
#include "fuzz/memory_file.h"
#include "fuzz/narrowed_file.h"
#include "fuzz/result_checks.h"
#include "platform/avifile/avi_limits.h"
#include "platform/avifile/riff_reader.h"

namespace fuzz {
namespace {

// Beyond the file itself and the reader's share: the DIB, the scaler and the
// codec's pictures, a fixed allowance plus a share per pixel of the size
// the stream's format declares (the decoder holds coded pictures to a few
// times that size; the format itself is capped at 64 MB a picture).
constexpr std::size_t kDecoderAllowance = std::size_t(256) << 20;
constexpr std::size_t kDecoderBytesPerPixel = 64;

std::size_t DecoderAllowance(const std::optional<platform::avi::AviLayout>& layout) {
    if (!layout || !layout->video) return kDecoderAllowance;
    const BITMAPINFOHEADER& f = layout->video->format;
    const std::uint64_t area = std::uint64_t(std::llabs(f.biWidth)) * std::uint64_t(std::llabs(f.biHeight));
    return kDecoderAllowance + std::size_t(std::min<std::uint64_t>(area, std::uint64_t(1) << 26)) * kDecoderBytesPerPixel;
}

std::size_t LayoutBytes(const platform::avi::AviLayout& layout) {
    std::size_t bytes = layout.streams.capacity() * sizeof(platform::avi::StreamHeader);
    if (layout.video)
        bytes += layout.video->chunks.capacity() * sizeof(platform::avi::VideoChunk) +
                 layout.video->extradata.capacity();
    return bytes;
}

// What any layout of a file of file_size bytes must be: chunks inside the
// file where they are marked readable, within the count kept, the first a
// key frame, the track a video stream of the file.
std::string CheckLayout(std::size_t file_size, const std::optional<platform::avi::AviLayout>& layout) {
    if (!layout || !layout->video) return {};
    const platform::avi::VideoTrack& video = *layout->video;
    platform::avi::LimitExceeded(*layout);
    if (video.chunks.size() > platform::avi::kMaxVideoChunks ||
        (video.too_many_chunks && video.chunks.size() != platform::avi::kMaxVideoChunks))
        return "a track of " + std::to_string(video.chunks.size()) + " chunks";
    if (std::size_t(video.stream_number) >= layout->streams.size() ||
        layout->streams[std::size_t(video.stream_number)].type != streamtypeVIDEO)
        return "the video track is stream " + std::to_string(video.stream_number) + ", which is no video stream";
    if (!video.chunks.empty() && !video.chunks[0].key) return "a first frame that is no key frame";
    for (const platform::avi::VideoChunk& chunk : video.chunks)
        if (chunk.readable && chunk.offset + chunk.size > file_size)
            return "a readable chunk at " + std::to_string(chunk.offset) + " of " + std::to_string(chunk.size) +
                   " bytes in a file of " + std::to_string(file_size);
    return {};
}

// The bytes as a file that lost its tail after it was measured: its size
// is still the whole, but reads past `kept` fail.
class ShrunkBytes final : public platform::avi::ByteSource {
public:
    ShrunkBytes(Bytes bytes, std::size_t kept) : bytes_(bytes), kept_(kept) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t offset, void* out, std::size_t n) const override {
        if (offset > kept_ || n > kept_ - offset) return false;
        if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
        return true;
    }

private:
    Bytes bytes_;
    std::size_t kept_;
};

// The reader on the bytes, within its memory bound; *layout gets what it read.
std::string CheckReader(Bytes bytes, std::optional<platform::avi::AviLayout>* layout) {
    AllocationWatch watch;
    *layout = platform::avi::ReadAviLayout(bytes);
    const std::size_t bound = ReaderMemoryBound(bytes.size());
    if (*layout && LayoutBytes(**layout) > bound)
        return "the layout holds " + std::to_string(LayoutBytes(**layout)) + " bytes for a file of " +
               std::to_string(bytes.size());
    if (watch.PeakAboveStart() > bound)
        return "reading the layout took " + std::to_string(watch.PeakAboveStart()) + " bytes for a file of " +
               std::to_string(bytes.size());
    return CheckLayout(bytes.size(), *layout);
}

// Positions asked for, relative to the stream.
enum class Asked { first, second, last, past, before };

LONG PositionOf(Asked asked, LONG start, LONG length) {
    switch (asked) {
        case Asked::first: return start;
        case Asked::second: return start + 1;
        case Asked::last: return start + length - 1;
        case Asked::past: return start + length;
        case Asked::before: return start - 1;
    }
    return start;
}

// One decompressor's frames: the format asked for and the positions, in order.
struct Round {
    int bits;
    std::vector<Asked> asked;
};

// Every position a caller may ask for, and each kind of step between them:
// the stream's ends, a step back (a seek), numbers outside it. Then again,
// which takes the decoder the first round parked, in whatever state it was
// left.
std::vector<Round> Rounds(int bits) {
    return {{bits, {Asked::first, Asked::second, Asked::last, Asked::second, Asked::before, Asked::past}},
            {bits, {Asked::first, Asked::second}}};
}

std::string FetchFrames(const AviFunctions& avi, PAVISTREAM stream, const Round& round,
                        const platform::avi::VideoTrack& track) {
    // 32 bits as the engine asks (the best display format), 24 by name.
    BITMAPINFOHEADER narrow{};
    narrow.biSize = sizeof narrow;
    narrow.biBitCount = 24;
    narrow.biCompression = BI_RGB;
    BITMAPINFOHEADER* wanted =
        round.bits == 24 ? &narrow : reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT);
    PGETFRAME frames = avi.AVIStreamGetFrameOpen(stream, wanted);
    if (!frames) return {};
    const LONG start = avi.AVIStreamStart(stream);
    const LONG length = avi.AVIStreamLength(stream);
    std::string problem;
    for (Asked asked : round.asked) {
        const LONG position = PositionOf(asked, start, length);
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(avi.AVIStreamGetFrame(frames, position));
        const bool inside = position >= start && position < start + length;
        if (dib && !inside) problem = "a frame for position " + std::to_string(position) + " outside the stream";
        if (!dib && *AVIFileErrorText() == '\0') problem = "no frame for position " + std::to_string(position) + " and no reason";
        if (dib && problem.empty())
            problem = CheckFrameDib(dib, round.bits, track.format.biWidth, track.format.biHeight);
        if (!problem.empty()) break;
    }
    avi.AVIStreamGetFrameClose(frames);
    return problem;
}

std::string CheckModule(Bytes bytes, const std::optional<platform::avi::AviLayout>& layout,
                        const std::vector<Round>& rounds) {
    static MemoryFile file;
    if (!file.Write(bytes)) return "cannot write the memory file";
    const AviFunctions& avi = LinkedAvi();

    AllocationWatch watch;
    avi.AVIFileInit();
    PAVIFILE opened = nullptr;
    const HRESULT open = avi.AVIFileOpen(&opened, file.path().c_str(), OF_SHARE_DENY_WRITE, nullptr);
    std::string problem;
    const bool playable = layout && platform::avi::LimitExceeded(*layout).empty();
    if ((open == S_OK) != playable || (open == S_OK) != (opened != nullptr))
        problem = "AVIFileOpen answered " + std::to_string(open) + " where the reader " +
                  (!layout ? "read none" : playable ? "read a layout" : "read one beyond the limits");
    PAVISTREAM stream = nullptr;
    if (opened && problem.empty()) {
        const HRESULT got = avi.AVIFileGetStream(opened, &stream, streamtypeVIDEO, 0);
        if ((got == S_OK) != layout->video.has_value() || (got == S_OK) != (stream != nullptr))
            problem = "AVIFileGetStream disagrees with the reader about the video stream";
    }
    if (stream && problem.empty()) {
        const platform::avi::VideoTrack& track = *layout->video;
        const LONG length = avi.AVIStreamLength(stream);
        if (length < 0 || std::size_t(length) > track.chunks.size())
            problem = "a length of " + std::to_string(length) + " for " + std::to_string(track.chunks.size()) +
                      " chunks";
        for (const Round& round : rounds) {
            if (problem.empty()) problem = FetchFrames(avi, stream, round, track);
        }
    }
    if (stream) avi.AVIStreamRelease(stream);
    if (opened) avi.AVIFileRelease(opened);
    avi.AVIFileExit();

    // The module reads the file as it decodes it: no share for the file.
    const std::size_t bound = ReaderMemoryBound(bytes.size()) + DecoderAllowance(layout);
    if (problem.empty() && watch.PeakAboveStart() > bound)
        problem = "the module took " + std::to_string(watch.PeakAboveStart()) + " bytes for a file of " +
                  std::to_string(bytes.size());
    return problem;
}

}  // namespace

std::size_t ReaderMemoryBound(std::size_t file_size) {
    // A 16-byte chunk record per 8-byte chunk header (or 16-byte index entry),
    // in a vector that may hold twice its use and, while it grows, its old
    // buffer too; the stream formats; the callbacks of the walk.
    return 8 * file_size + (std::size_t(1) << 20);
}

std::string FeedAviReader(Bytes bytes) {
    std::optional<platform::avi::AviLayout> layout;
    if (std::string problem = CheckReader(bytes, &layout); !problem.empty()) return problem;
    // The same bytes from a file that lost its last quarter after it was
    // measured: every read past that point fails.
    const ShrunkBytes shrunk(bytes, bytes.size() - bytes.size() / 4);
    return CheckLayout(bytes.size(), platform::avi::ReadAviLayout(shrunk));
}

std::string FeedAviFile(Bytes bytes, Variants variants) {
    std::optional<platform::avi::AviLayout> layout;
    if (std::string problem = CheckReader(bytes, &layout); !problem.empty()) return problem;
    // Four variants: the file as it is and narrowed, each in both formats.
    // One call runs one of them, as the input picks, or all.
    const std::uint32_t pick = Pick(bytes) / 4;
    std::optional<std::vector<std::uint8_t>> narrowed;
    std::optional<platform::avi::AviLayout> narrowedLayout;
    for (int variant = 0; variant < 4; ++variant) {
        if (variants == Variants::one && variant != int(pick % 4)) continue;
        const int bits = variant % 2 ? 32 : 24;
        const bool narrow = variant >= 2;
        if (narrow && !narrowed) {
            narrowed = Narrowed(bytes, layout);
            if (!narrowed) break;
            narrowedLayout = platform::avi::ReadAviLayout(*narrowed);
        }
        const std::string problem = narrow ? CheckModule(*narrowed, narrowedLayout, Rounds(bits))
                                           : CheckModule(bytes, layout, Rounds(bits));
        if (!problem.empty()) return (narrow ? "narrowed, " : "") + std::to_string(bits) + " bits: " + problem;
    }
    return {};
}

}  // namespace fuzz
