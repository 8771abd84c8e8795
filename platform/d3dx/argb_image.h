// A decoded picture as 32-bit ARGB pixels, rows top to bottom, and the steps
// the texture loader applies to it. Internal to platform/d3dx.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/packed_dib.h"

namespace platform::d3dx {

struct ArgbImage {
    UINT width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width * height
};

// The largest side of a picture the loader accepts, in pixels.
constexpr UINT kMaxImageSide = 16384;

// A packed DIB as platform/packed_dib.h lays it out: a BITMAPINFOHEADER (or
// a longer header that starts with one), the colour masks of BI_BITFIELDS,
// its colour table, then pixel rows padded to 4 bytes, bottom-up for a
// positive height and top-down for a negative one. Reads 8-bit (palette),
// 24-bit and 32-bit pictures, the 32-bit ones plain or with colour masks;
// the 32-bit fourth byte is not alpha. The picture is read row by row
// straight into 32-bit rows (0xFFRRGGBB, top row first) wherever they lie,
// a texture level's included, or compared with such rows: no picture of
// its own is made.
class DibPixels {
public:
    // Checks the header and that the masks, the colour table and every
    // pixel row lie inside size, before anything else is read:
    // D3DXERR_INVALIDDATA for a malformed or unsupported picture. data must
    // stay valid while the object is used.
    HRESULT Open(const void* data, UINT size);
    UINT width() const { return layout_.width; }
    UINT height() const { return layout_.height; }

    // Plain 32-bit pixels (no colour masks): each stored row is already a row
    // of an X8R8G8B8 texture but for its fourth byte, which that format
    // does not read. TopRow() and RowStep() then give the top row and the step to the next
    // one (negative for bottom-up rows).
    bool RowsAreTexels() const { return layout_.bitCount == 32 && !layout_.bitFields; }
    const BYTE* TopRow() const { return Row(0); }
    INT RowStep() const { return layout_.bottomUp ? -INT(layout_.rowBytes) : INT(layout_.rowBytes); }

    // Writes the picture into rows pitch bytes apart.
    void WriteTo(BYTE* rows, INT pitch) const;
    // True when rows pitch bytes apart hold exactly what WriteTo would write.
    bool Matches(const BYTE* rows, INT pitch) const;

private:
    const BYTE* Row(UINT y) const;  // stored row of picture row y (top first)
    void ConvertRow(const BYTE* from, std::uint32_t* to, UINT first, UINT count) const;

    const BYTE* data_ = nullptr;
    platform::PackedDibLayout layout_;
    std::uint32_t masks_[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
};

// Decodes a packed DIB (DibPixels) into an image of its own, for the steps
// that need one (scaling, a colour key).
HRESULT ReadPackedDib(const void* data, UINT size, ArgbImage* image);

// Scales to width x height. D3DX_FILTER_NONE copies the overlap (the rest is
// transparent black), D3DX_FILTER_POINT picks the nearest pixel, every other
// filter (linear, triangle, box, D3DX_DEFAULT) weighs source pixels with a
// triangle as wide as the scale (bilinear when enlarging).
ArgbImage Resample(const ArgbImage& source, UINT width, UINT height, DWORD filter);

// The texture loaders' common part: a texture made on the device and filled
// from the picture, each mipmap level scaled from the one above. Width or
// height 0 or D3DX_DEFAULT keep the picture's size; format D3DFMT_UNKNOWN or
// D3DX_DEFAULT takes fallback. A colour key turns the pixels of exactly that
// colour into transparent black first (in picture).
HRESULT CreateTextureFromImage(IDirect3DDevice9* device, ArgbImage& picture, UINT width, UINT height,
                               UINT mipLevels, DWORD usage, D3DFORMAT format, D3DFORMAT fallback, D3DPOOL pool,
                               DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, IDirect3DTexture9** texture);

}  // namespace platform::d3dx
