/*
 * Derives a per-input choice from the bytes and writes one of four small widths over a copy's
 * video format.
 */
#include "fuzz/narrowed_file.h"

#include <cstring>

#include "platform/avifile/riff_reader.h"

namespace fuzz {

std::uint32_t Pick(Bytes bytes) {
    std::uint32_t mix = 0;
    // Example: bytes {1, 2} give 1 * 31 + 2 = 33; unsigned arithmetic wraps, so long inputs stay
    // defined.
    for (std::uint8_t b : bytes) mix = mix * 31 + b;
    return mix;
}

std::optional<std::vector<std::uint8_t>> Narrowed(Bytes bytes, const std::optional<platform::avi::AviLayout>& layout) {
    if (!layout || !layout->video) return std::nullopt;
    // biWidth follows the 4-byte biSize; a field reaching past the bytes yields no copy.
    const std::uint64_t width_at = layout->video->format_at + 4;  // biWidth
    if (width_at + 4 > bytes.size()) return std::nullopt;
    constexpr std::int32_t kWidths[] = {1, 2, 3, 5};
    const std::int32_t width = kWidths[Pick(bytes) % 4];
    std::vector<std::uint8_t> narrowed(bytes.begin(), bytes.end());
    std::memcpy(narrowed.data() + width_at, &width, 4);
    return narrowed;
}

}  // namespace fuzz
