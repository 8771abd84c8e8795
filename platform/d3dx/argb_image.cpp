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

// 24-bit B, G, R triples to 0xFFRRGGBB, four pixels from three words at a
// time (this runs over every pixel of every new video frame).
void ConvertRow24(const BYTE* from, std::uint32_t* to, UINT count) {
    UINT x = 0;
    for (; x + 4 <= count; x += 4, from += 12) {
        const auto a = Read<std::uint32_t>(from), b = Read<std::uint32_t>(from + 4),
                   c = Read<std::uint32_t>(from + 8);
        to[x] = 0xFF000000u | a;
        to[x + 1] = 0xFF000000u | (a >> 24) | (b << 8);
        to[x + 2] = 0xFF000000u | (b >> 16) | (c << 16);
        to[x + 3] = 0xFF000000u | (c >> 8);
    }
    for (; x < count; ++x, from += 3) to[x] = Opaque(from[2], from[1], from[0]);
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

HRESULT DibPixels::Open(const void* data, UINT size) {
    const BYTE* bytes = static_cast<const BYTE*>(data);
    if (bytes == nullptr || size < sizeof(BITMAPINFOHEADER)) return D3DXERR_INVALIDDATA;
    // All arithmetic of the layout is 64-bit, so no field can wrap a bound.
    const auto layout = platform::ReadPackedDibLayout(Read<BITMAPINFOHEADER>(bytes));
    if (!layout || layout->totalBytes > size) return D3DXERR_INVALIDDATA;
    data_ = bytes;
    layout_ = *layout;
    if (layout_.bitFields)
        for (int k = 0; k < 3; ++k) masks_[k] = Read<std::uint32_t>(bytes + layout_.maskOffset + 4 * k);
    return S_OK;
}

const BYTE* DibPixels::Row(UINT y) const {
    const UINT stored = layout_.bottomUp ? layout_.height - 1 - y : y;
    return data_ + layout_.pixelOffset + stored * layout_.rowBytes;
}

void DibPixels::ConvertRow(const BYTE* from, std::uint32_t* to, UINT first, UINT count) const {
    switch (layout_.bitCount) {
        case 8: {
            const BYTE* palette = data_ + layout_.paletteOffset;
            for (UINT x = 0; x < count; ++x) {
                const BYTE index = from[first + x];
                to[x] = 0xFF000000u;  // outside the table: black
                if (index >= layout_.paletteEntries) continue;
                const BYTE* entry = palette + std::size_t{index} * 4;
                to[x] = Opaque(entry[2], entry[1], entry[0]);
            }
            return;
        }
        case 24:
            ConvertRow24(from + std::size_t{first} * 3, to, count);
            return;
        default:
            break;
    }
    from += std::size_t{first} * 4;
    if (!layout_.bitFields) {
        for (UINT x = 0; x < count; ++x) to[x] = 0xFF000000u | Read<std::uint32_t>(from + 4 * x);
        return;
    }
    const MaskChannel red(masks_[0]), green(masks_[1]), blue(masks_[2]);
    for (UINT x = 0; x < count; ++x) {
        const auto pixel = Read<std::uint32_t>(from + 4 * x);
        to[x] = Opaque(red.Of(pixel), green.Of(pixel), blue.Of(pixel));
    }
}

void DibPixels::WriteTo(BYTE* rows, INT pitch) const {
    for (UINT y = 0; y < layout_.height; ++y) {
        // Texture rows are 4-byte aligned: written as words in place.
        auto* to = reinterpret_cast<std::uint32_t*>(rows + std::ptrdiff_t{pitch} * y);
        ConvertRow(Row(y), to, 0, layout_.width);
    }
}

bool DibPixels::Matches(const BYTE* rows, INT pitch) const {
    // Converted a slice at a time into a buffer that stays in the cache, and
    // compared; the first difference ends it. Every 16th row first: the
    // next frame of a video often keeps its first rows (a still background)
    // and changes further down, and this finds that at a sixteenth of the
    // cost; the rows between follow only where those all match.
    constexpr UINT kSlice = 1024, kSpread = 16;
    std::uint32_t converted[kSlice];
    auto rowMatches = [&](UINT y) {
        const BYTE* from = Row(y);
        const BYTE* held = rows + std::ptrdiff_t{pitch} * y;
        for (UINT x = 0; x < layout_.width; x += kSlice) {
            const UINT count = std::min(kSlice, layout_.width - x);
            ConvertRow(from, converted, x, count);
            if (std::memcmp(converted, held + std::size_t{x} * 4, std::size_t{count} * 4) != 0) return false;
        }
        return true;
    };
    for (UINT y = kSpread / 2; y < layout_.height; y += kSpread)
        if (!rowMatches(y)) return false;
    for (UINT y = 0; y < layout_.height; ++y)
        if (y % kSpread != kSpread / 2 && !rowMatches(y)) return false;
    return true;
}

HRESULT ReadPackedDib(const void* data, UINT size, ArgbImage* image) {
    DibPixels dib;
    const HRESULT result = dib.Open(data, size);
    if (FAILED(result)) return result;
    image->width = dib.width();
    image->height = dib.height();
    image->pixels.resize(std::size_t{dib.width()} * dib.height());
    dib.WriteTo(reinterpret_cast<BYTE*>(image->pixels.data()), INT(dib.width() * 4));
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
