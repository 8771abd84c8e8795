// Where each part of a packed DIB lies, from its header alone: the header
// (BITMAPINFOHEADER or a longer one that starts with it), the three colour
// masks of a 40-byte BI_BITFIELDS header, the colour table, then the pixel
// rows, padded to 4 bytes. One rule for the engine, which hands a frame's
// byte count to the texture loader, and for the loader, which checks a DIB
// against the size it is given.
//
// Read: 8-bit pictures with a colour table of up to 256 entries (none given
// means 256), 24- and 32-bit BI_RGB pictures (a colour table given with
// them is skipped), 32-bit BI_BITFIELDS pictures. Not read: other depths,
// compressed pictures, more than 16384 pixels a side.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/vfw.h"

namespace platform {

constexpr std::int64_t kMaxDibSide = 16384;
constexpr DWORD kMaxDibHeaderBytes = 1024;

struct PackedDibLayout {
    UINT width = 0, height = 0;
    bool bottomUp = true;
    UINT bitCount = 0;
    bool bitFields = false;
    std::uint64_t maskOffset = 0;     // of the three masks (BI_BITFIELDS): red, green, blue
    std::uint64_t paletteOffset = 0;  // of the colour table
    std::uint64_t paletteEntries = 0;
    std::uint64_t pixelOffset = 0;
    std::uint64_t rowBytes = 0;
    std::uint64_t totalBytes = 0;     // header to the end of the last row
};

// Empty for a header that does not describe a DIB that is read.
inline std::optional<PackedDibLayout> ReadPackedDibLayout(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > kMaxDibHeaderBytes) return std::nullopt;
    const std::int64_t height = h.biHeight;
    if (h.biWidth <= 0 || h.biWidth > kMaxDibSide || height == 0 || std::llabs(height) > kMaxDibSide)
        return std::nullopt;
    if (h.biPlanes != 1) return std::nullopt;
    const bool bitFields = h.biCompression == BI_BITFIELDS && h.biBitCount == 32;
    if (h.biCompression != BI_RGB && !bitFields) return std::nullopt;
    if (bitFields && h.biSize != sizeof(BITMAPINFOHEADER) && h.biSize < sizeof(BITMAPINFOHEADER) + 12)
        return std::nullopt;  // a header that ends inside the masks
    if (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return std::nullopt;
    if (h.biClrUsed > 256) return std::nullopt;

    PackedDibLayout l;
    l.width = UINT(h.biWidth);
    l.height = UINT(std::llabs(height));
    l.bottomUp = height > 0;
    l.bitCount = h.biBitCount;
    l.bitFields = bitFields;
    // The masks sit right behind a 40-byte header, and inside a longer one.
    l.maskOffset = sizeof(BITMAPINFOHEADER);
    l.paletteOffset = h.biSize + (bitFields && h.biSize == sizeof(BITMAPINFOHEADER) ? 12 : 0);
    l.paletteEntries = (h.biBitCount == 8 && h.biClrUsed == 0) ? 256 : h.biClrUsed;
    l.pixelOffset = l.paletteOffset + 4 * l.paletteEntries;
    l.rowBytes = (std::uint64_t(l.width) * l.bitCount + 31) / 32 * 4;
    l.totalBytes = l.pixelOffset + l.rowBytes * l.height;
    return l;
}

}  // namespace platform
