// A decoded picture as 32-bit ARGB pixels, rows top to bottom, and the steps
// the texture loader applies to it. Internal to platform/d3dx.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3dx9.h"

namespace platform::d3dx {

struct ArgbImage {
    UINT width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, width * height
};

// The largest side of a picture the loader accepts, in pixels.
constexpr UINT kMaxImageSide = 16384;

// Decodes a packed DIB as platform/packed_dib.h lays it out: a
// BITMAPINFOHEADER (or a longer header that starts with one), the colour
// masks of BI_BITFIELDS, its colour table, then pixel rows padded to 4
// bytes, bottom-up for a positive height and top-down for a negative one.
// Reads 8-bit (palette), 24-bit and 32-bit pictures, the 32-bit ones plain
// or with colour masks; the 32-bit fourth byte is not alpha. Everything is
// checked against size before a pixel is read: D3DXERR_INVALIDDATA for a
// malformed or unsupported picture.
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
