/*
 * Checks the frames and textures the parsers produce, returning the first broken rule as text, or
 * empty text. CheckFrameDib compares a frame's header with the stream, reads its pixels and then
 * runs CheckFrameGuard, which counts guard bytes behind the pixels that differ from
 * GuardedBuffer::kPattern. CheckTexture derives the expected level count from ChainLength, then
 * locks and reads every level.
 */
#include "fuzz/result_checks.h"

#include <cstdint>
#include <cstdlib>

#include "platform/avifile/guarded_buffer.h"

namespace fuzz {
namespace {

// Every byte may be read: under AddressSanitizer, asked of its shadow in
// one call for the whole range (what reading each byte would check, at a
// fraction of the cost); elsewhere read byte by byte, the sum only keeping
// the reads from being optimised away.
std::uint32_t Touch(const void* data, std::size_t size) {
#if defined(AVI_GUARD_POISON)
    // The first byte that may not be read is read, for the sanitizer's report.
    if (void* bad = __asan_region_is_poisoned(const_cast<void*>(data), size))
        return *static_cast<const volatile std::uint8_t*>(bad);
    // Callers discard the result; only the read above matters.
    return 0;
#else
    const auto* bytes = static_cast<const volatile std::uint8_t*>(data);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += bytes[i];
    return sum;
#endif
}

UINT ChainLength(UINT width, UINT height) {
    UINT levels = 1;
    // Example: 33 x 17 halves 33 to 16, 8, 4, 2, 1, giving 6 levels; 0 x 0 gives 1.
    for (UINT side = width > height ? width : height; side > 1; side /= 2) ++levels;
    return levels;
}

}  // namespace

std::string CheckFrameDib(const BITMAPINFOHEADER* dib, int bits, LONG width, LONG height) {
    const std::int64_t rows = std::llabs(std::int64_t(height));
    // Rows are padded to 4 bytes, in 64 bits so width * bits cannot overflow: width 10 at 24 bits
    // is 30 bytes, rounded to 32.
    const std::size_t stride = std::size_t((std::int64_t(width) * bits / 8 + 3) & ~std::int64_t(3));
    if (dib->biSize != sizeof(BITMAPINFOHEADER) || dib->biCompression != BI_RGB || dib->biPlanes != 1)
        return "a frame header that is not a plain 40-byte BI_RGB header";
    if (dib->biBitCount != bits) return "a frame of " + std::to_string(dib->biBitCount) + " bits, not " +
                                        std::to_string(bits);
    // biHeight must equal the positive row count, so the frame must be bottom-up even when the
    // stream's height is negative.
    if (dib->biWidth != width || dib->biHeight != rows)
        return "a frame of " + std::to_string(dib->biWidth) + " x " + std::to_string(dib->biHeight) +
               " for a stream of " + std::to_string(width) + " x " + std::to_string(height);
    if (dib->biSizeImage != stride * std::size_t(rows))
        return "a frame whose biSizeImage " + std::to_string(dib->biSizeImage) + " is not its rows";
    // Read only after the size checks, so the range matches the declared rows and stride.
    Touch(dib + 1, dib->biSizeImage);
    return CheckFrameGuard(dib);
}

std::string CheckFrameGuard(const BITMAPINFOHEADER* dib) {
    using platform::avi::GuardedBuffer;
    // The guard starts right after the biSizeImage bytes of pixels.
    auto* end = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(dib + 1) + dib->biSizeImage);
#if defined(AVI_GUARD_POISON)
    // Only the first and last guard byte are asked, as a cheap sign that the whole guard is
    // poisoned.
    if (!__asan_address_is_poisoned(end) || !__asan_address_is_poisoned(end + GuardedBuffer::kGuardBytes - 1))
        return "a frame whose guard bytes are not poisoned";
    // Unpoisoned just long enough to compare, then poisoned again so later stray reads are still
    // reported.
    ASAN_UNPOISON_MEMORY_REGION(end, GuardedBuffer::kGuardBytes);
#endif
    std::size_t damaged = 0;
    for (std::size_t i = 0; i < GuardedBuffer::kGuardBytes; ++i) damaged += end[i] != GuardedBuffer::kPattern;
#if defined(AVI_GUARD_POISON)
    ASAN_POISON_MEMORY_REGION(end, GuardedBuffer::kGuardBytes);
#endif
    if (damaged) return "a frame whose " + std::to_string(damaged) + " guard bytes were written over";
    return {};
}

std::string CheckTexture(IDirect3DTexture9* texture, UINT width, UINT height, UINT levels) {
    const UINT chain = ChainLength(width, height);
    // Zero, or more levels than the chain holds, means the full chain: 33 x 17 with 0 expects 6
    // levels.
    const UINT expected = levels == 0 || levels > chain ? chain : levels;
    if (texture->GetLevelCount() != expected)
        return "a texture of " + std::to_string(texture->GetLevelCount()) + " levels, not " +
               std::to_string(expected);
    for (UINT level = 0; level < expected; ++level) {
        D3DSURFACE_DESC desc{};
        if (texture->GetLevelDesc(level, &desc) != S_OK) return "a level without a description";
        // Each level halves, but never below 1: width 7 at level 3 shifts to 0, so 1.
        const UINT w = width >> level ? width >> level : 1, h = height >> level ? height >> level : 1;
        if (desc.Width != w || desc.Height != h)
            return "level " + std::to_string(level) + " is " + std::to_string(desc.Width) + " x " +
                   std::to_string(desc.Height) + ", not " + std::to_string(w) + " x " + std::to_string(h);
        D3DLOCKED_RECT locked{};
        if (texture->LockRect(level, &locked, nullptr, 0) != S_OK || !locked.pBits) return "a level that cannot be locked";
        // Only the pixel bytes of each row are read, not the pitch padding; rows step by Pitch.
        const std::size_t row = std::size_t(desc.Width) * TextureFormatBytes(desc.Format);
        for (UINT y = 0; y < desc.Height; ++y)
            Touch(static_cast<const std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch, row);
        // Each level is unlocked before the next one is locked.
        texture->UnlockRect(level);
    }
    return {};
}

}  // namespace fuzz
