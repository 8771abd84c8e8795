// Packed DIB decoding and picture scaling for the texture loader.
#include "platform/d3dx/argb_image.h"

#include "platform/packed_dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::d3dx {
namespace {

template <typename T>
T Read(const BYTE* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

std::uint32_t Opaque(BYTE r, BYTE g, BYTE b) {
    return 0xFF000000u | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
}

// One colour channel of a BI_BITFIELDS pixel: where its mask lies and how
// wide it is, scaled to 8 bits.
struct MaskChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t top = 0;  // the largest value under the mask, shifted down

    explicit MaskChannel(std::uint32_t m) : mask(m) {
        if (mask == 0) return;
        while (((mask >> shift) & 1u) == 0) ++shift;
        top = mask >> shift;
    }
    BYTE Of(std::uint32_t pixel) const {
        if (top == 0) return 0;
        return BYTE((std::uint64_t((pixel & mask) >> shift) * 255 + top / 2) / top);
    }
};

struct DibLayout : platform::PackedDibLayout {
    MaskChannel red{0x00FF0000u}, green{0x0000FF00u}, blue{0x000000FFu};
};

// Checks the header and that the masks, the colour table and every pixel
// row lie inside size (platform/packed_dib.h, the rule the engine sizes
// frames by). All arithmetic is 64-bit, so no field can wrap a bound.
HRESULT CheckHeader(const BYTE* data, UINT size, DibLayout* out) {
    if (size < sizeof(BITMAPINFOHEADER)) return D3DXERR_INVALIDDATA;
    const auto layout = platform::ReadPackedDibLayout(Read<BITMAPINFOHEADER>(data));
    if (!layout || layout->totalBytes > size) return D3DXERR_INVALIDDATA;
    DibLayout l;
    static_cast<platform::PackedDibLayout&>(l) = *layout;
    if (l.bitFields) {
        l.red = MaskChannel(Read<std::uint32_t>(data + l.maskOffset));
        l.green = MaskChannel(Read<std::uint32_t>(data + l.maskOffset + 4));
        l.blue = MaskChannel(Read<std::uint32_t>(data + l.maskOffset + 8));
    }
    *out = l;
    return S_OK;
}

std::uint32_t PixelAt(const BYTE* row, UINT x, const DibLayout& l, const BYTE* palette) {
    switch (l.bitCount) {
        case 8: {
            const BYTE index = row[x];
            if (index >= l.paletteEntries) return 0xFF000000u;  // outside the table: black
            const BYTE* entry = palette + std::size_t{index} * 4;
            return Opaque(entry[2], entry[1], entry[0]);
        }
        case 24:
            return Opaque(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
        default: {
            const auto pixel = Read<std::uint32_t>(row + x * 4);
            return Opaque(l.red.Of(pixel), l.green.Of(pixel), l.blue.Of(pixel));
        }
    }
}

// Source taps and weights of one output coordinate along one axis.
struct Taps {
    std::vector<UINT> first;   // per output: index of the first entry in index/weight
    std::vector<UINT> index;
    std::vector<float> weight;
};

// A triangle of half-width max(1, scale) around each output pixel's centre,
// mapped into the source; taps past the edge repeat the edge pixel.
Taps TriangleTaps(UINT from, UINT to) {
    Taps taps;
    const double scale = double(from) / to, support = std::max(1.0, scale);
    for (UINT i = 0; i < to; ++i) {
        taps.first.push_back(static_cast<UINT>(taps.index.size()));
        const double centre = (i + 0.5) * scale - 0.5;
        const auto lo = static_cast<std::int64_t>(std::ceil(centre - support));
        const auto hi = static_cast<std::int64_t>(std::floor(centre + support));
        double total = 0;
        const std::size_t start = taps.weight.size();
        for (std::int64_t j = lo; j <= hi; ++j) {
            const double w = 1.0 - std::abs(j - centre) / support;
            if (w <= 0) continue;
            taps.index.push_back(static_cast<UINT>(std::clamp<std::int64_t>(j, 0, from - 1)));
            taps.weight.push_back(static_cast<float>(w));
            total += w;
        }
        for (std::size_t k = start; k < taps.weight.size(); ++k) taps.weight[k] = float(taps.weight[k] / total);
    }
    taps.first.push_back(static_cast<UINT>(taps.index.size()));
    return taps;
}

float Channel(std::uint32_t pixel, int shift) { return float((pixel >> shift) & 0xFFu); }

std::uint32_t Pack(const float* c) {
    std::uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const auto v = static_cast<std::uint32_t>(std::clamp(std::lround(c[k]), 0L, 255L));
        out |= v << (24 - 8 * k);
    }
    return out;
}

ArgbImage Filtered(const ArgbImage& src, UINT width, UINT height) {
    const Taps across = TriangleTaps(src.width, width), down = TriangleTaps(src.height, height);
    // Horizontal pass into float channels (A, R, G, B), then vertical.
    std::vector<float> rows(std::size_t{width} * src.height * 4);
    for (UINT y = 0; y < src.height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            float* c = &rows[(std::size_t{y} * width + x) * 4];
            for (UINT t = across.first[x]; t < across.first[x + 1]; ++t) {
                const std::uint32_t p = src.pixels[std::size_t{y} * src.width + across.index[t]];
                for (int k = 0; k < 4; ++k) c[k] += across.weight[t] * Channel(p, 24 - 8 * k);
            }
        }
    }
    ArgbImage out{width, height, std::vector<std::uint32_t>(std::size_t{width} * height)};
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            float c[4] = {};
            for (UINT t = down.first[y]; t < down.first[y + 1]; ++t) {
                const float* r = &rows[(std::size_t{down.index[t]} * width + x) * 4];
                for (int k = 0; k < 4; ++k) c[k] += down.weight[t] * r[k];
            }
            out.pixels[std::size_t{y} * width + x] = Pack(c);
        }
    }
    return out;
}

}  // namespace

HRESULT ReadPackedDib(const void* data, UINT size, ArgbImage* image) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    DibLayout l;
    const HRESULT result = CheckHeader(bytes, size, &l);
    if (FAILED(result)) return result;
    image->width = l.width;
    image->height = l.height;
    image->pixels.assign(std::size_t{l.width} * l.height, 0);
    const BYTE* palette = bytes + l.paletteOffset;
    for (UINT y = 0; y < l.height; ++y) {
        const UINT stored = l.bottomUp ? l.height - 1 - y : y;
        const BYTE* row = bytes + l.pixelOffset + stored * l.rowBytes;
        for (UINT x = 0; x < l.width; ++x) image->pixels[std::size_t{y} * l.width + x] = PixelAt(row, x, l, palette);
    }
    return S_OK;
}

ArgbImage Resample(const ArgbImage& source, UINT width, UINT height, DWORD filter) {
    if (width == source.width && height == source.height) return source;
    ArgbImage out{width, height, std::vector<std::uint32_t>(std::size_t{width} * height)};
    const DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFFu);
    if (kind == D3DX_FILTER_NONE) {
        for (UINT y = 0; y < std::min(height, source.height); ++y)
            for (UINT x = 0; x < std::min(width, source.width); ++x)
                out.pixels[std::size_t{y} * width + x] = source.pixels[std::size_t{y} * source.width + x];
        return out;
    }
    if (kind == D3DX_FILTER_POINT) {
        for (UINT y = 0; y < height; ++y) {
            // The source pixel under the centre of the output pixel.
            const std::size_t sy = (2 * std::uint64_t{y} + 1) * source.height / (2 * std::uint64_t{height});
            for (UINT x = 0; x < width; ++x) {
                const std::size_t sx = (2 * std::uint64_t{x} + 1) * source.width / (2 * std::uint64_t{width});
                out.pixels[std::size_t{y} * width + x] = source.pixels[sy * source.width + sx];
            }
        }
        return out;
    }
    return Filtered(source, width, height);
}

}  // namespace platform::d3dx
