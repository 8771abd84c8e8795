// The AVI module on untrusted bytes: the reader alone, then the exported
// functions in the order and with the arguments the engine uses.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

std::string CheckReader(Bytes bytes) {
    AllocationWatch watch;
    const auto layout = platform::avi::ReadAviLayout(bytes);
    const std::size_t bound = ReaderMemoryBound(bytes.size());
    if (layout && LayoutBytes(*layout) > bound)
        return "the layout holds " + std::to_string(LayoutBytes(*layout)) + " bytes for a file of " +
               std::to_string(bytes.size());
    if (watch.PeakAboveStart() > bound)
        return "reading the layout took " + std::to_string(watch.PeakAboveStart()) + " bytes for a file of " +
               std::to_string(bytes.size());
    return {};
}

// Frames asked for around the stream's ends, a step back (a seek), and
// numbers outside it, which give no frame.
std::string FetchFrames(const AviFunctions& avi, PAVISTREAM stream, BITMAPINFOHEADER* wanted, int bits,
                        const platform::avi::VideoTrack& track) {
    PGETFRAME frames = avi.AVIStreamGetFrameOpen(stream, wanted);
    if (!frames) return {};
    const LONG start = avi.AVIStreamStart(stream);
    const LONG length = avi.AVIStreamLength(stream);
    std::string problem;
    const LONG asked[] = {start, start + 1, start + length - 1, start + 1, start - 1, start + length};
    for (LONG position : asked) {
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(avi.AVIStreamGetFrame(frames, position));
        const bool inside = position >= start && position < start + length;
        if (dib && !inside) problem = "a frame for position " + std::to_string(position) + " outside the stream";
        if (dib && problem.empty()) problem = CheckFrameDib(dib, bits, track.format.biWidth, track.format.biHeight);
        if (!problem.empty()) break;
    }
    avi.AVIStreamGetFrameClose(frames);
    return problem;
}

std::string CheckModule(Bytes bytes) {
    static MemoryFile file;
    if (!file.Write(bytes)) return "cannot write the memory file";
    const auto layout = platform::avi::ReadAviLayout(bytes);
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
        if (problem.empty())
            problem = FetchFrames(avi, stream, reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT),
                                  24, track);
        BITMAPINFOHEADER wide{};
        wide.biSize = sizeof wide;
        wide.biBitCount = 32;
        wide.biCompression = BI_RGB;
        if (problem.empty()) problem = FetchFrames(avi, stream, &wide, 32, track);
        // Again in the first format: the decoder parked by the first round
        // may come back in whatever state it was left.
        if (problem.empty())
            problem = FetchFrames(avi, stream, reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT),
                                  24, track);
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

std::string FeedAviFile(Bytes bytes) {
    if (std::string problem = CheckReader(bytes); !problem.empty()) return problem;
    if (std::string problem = CheckModule(bytes); !problem.empty()) return problem;
    if (const auto narrowed = Narrowed(bytes)) {
        if (std::string problem = CheckModule(*narrowed); !problem.empty()) return "narrowed: " + problem;
    }
    return {};
}

}  // namespace fuzz
