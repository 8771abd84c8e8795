// Translation tables, one row per Direct3D value, checked for completeness
// and order at compile time so that a lookup is an index.
#include "platform/gl/gl_enums.h"

#include <array>
#include <cstddef>

namespace platform::gl {

namespace {

// One translation row. A table's d3d values run consecutively from its first row, so the row for
// value v sits at index v minus the first value.
struct EnumRow {
    DWORD d3d;
    GLenum gl;
};

template <std::size_t N>
constexpr bool RowsAreConsecutive(const std::array<EnumRow, N>& rows) {
    // Checks that rows[i].d3d equals rows[0].d3d + i for each row. It is used in static_assert, so
    // a reordered, duplicated or skipped row stops the build.
    for (std::size_t i = 1; i < N; ++i)
        if (rows[i].d3d != rows[0].d3d + i) return false;
    return true;
}

template <std::size_t N>
std::optional<GLenum> Lookup(const std::array<EnumRow, N>& rows, DWORD value) {
    // The lower test runs first, so the unsigned subtraction cannot wrap. For example, in
    // kCompareFunctions, D3DCMP_NEVER + 3 gives index 3, GL_LEQUAL, and D3DCMP_NEVER + 8 gives
    // nullopt.
    if (value < rows[0].d3d || value - rows[0].d3d >= N) return std::nullopt;
    return rows[value - rows[0].d3d].gl;
}

constexpr std::array<EnumRow, 10> kBlendFactors{{
    {D3DBLEND_ZERO, GL_ZERO},
    {D3DBLEND_ONE, GL_ONE},
    {D3DBLEND_SRCCOLOR, GL_SRC_COLOR},
    {D3DBLEND_INVSRCCOLOR, GL_ONE_MINUS_SRC_COLOR},
    {D3DBLEND_SRCALPHA, GL_SRC_ALPHA},
    {D3DBLEND_INVSRCALPHA, GL_ONE_MINUS_SRC_ALPHA},
    {D3DBLEND_DESTALPHA, GL_DST_ALPHA},
    {D3DBLEND_INVDESTALPHA, GL_ONE_MINUS_DST_ALPHA},
    {D3DBLEND_DESTCOLOR, GL_DST_COLOR},
    {D3DBLEND_INVDESTCOLOR, GL_ONE_MINUS_DST_COLOR},
}};
// The size check pins the far end: together with consecutive rows, each table covers exactly its
// enum's range.
static_assert(kBlendFactors.size() == D3DBLEND_INVDESTCOLOR - D3DBLEND_ZERO + 1);
static_assert(RowsAreConsecutive(kBlendFactors));

constexpr std::array<EnumRow, 8> kCompareFunctions{{
    {D3DCMP_NEVER, GL_NEVER},
    {D3DCMP_LESS, GL_LESS},
    {D3DCMP_EQUAL, GL_EQUAL},
    {D3DCMP_LESSEQUAL, GL_LEQUAL},
    {D3DCMP_GREATER, GL_GREATER},
    {D3DCMP_NOTEQUAL, GL_NOTEQUAL},
    {D3DCMP_GREATEREQUAL, GL_GEQUAL},
    {D3DCMP_ALWAYS, GL_ALWAYS},
}};
static_assert(kCompareFunctions.size() == D3DCMP_ALWAYS - D3DCMP_NEVER + 1);
static_assert(RowsAreConsecutive(kCompareFunctions));

constexpr std::array<EnumRow, 3> kAddressModes{{
    {D3DTADDRESS_WRAP, GL_REPEAT},
    {D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT},
    {D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE},
}};
static_assert(kAddressModes.size() == D3DTADDRESS_CLAMP - D3DTADDRESS_WRAP + 1);
static_assert(RowsAreConsecutive(kAddressModes));

constexpr std::array<EnumRow, 3> kPolygonModes{{
    {D3DFILL_POINT, GL_POINT},
    {D3DFILL_WIREFRAME, GL_LINE},
    {D3DFILL_SOLID, GL_FILL},
}};
static_assert(kPolygonModes.size() == D3DFILL_SOLID - D3DFILL_POINT + 1);
static_assert(RowsAreConsecutive(kPolygonModes));

// Rows: cull enabled (0/1) packed with the face; NONE's face is unused.
constexpr std::array<EnumRow, 3> kCullFaces{{
    {D3DCULL_NONE, GL_NONE},
    {D3DCULL_CW, GL_FRONT},
    {D3DCULL_CCW, GL_BACK},
}};
static_assert(kCullFaces.size() == D3DCULL_CCW - D3DCULL_NONE + 1);
static_assert(RowsAreConsecutive(kCullFaces));

// [texel filter][mip filter]; filters are NONE 0, POINT 1, LINEAR 2.
constexpr GLenum kMinFilters[2][3] = {
    {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
    {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR},
};

}  // namespace

std::optional<GLenum> BlendFactor(DWORD d3dBlend) { return Lookup(kBlendFactors, d3dBlend); }
std::optional<GLenum> CompareFunction(DWORD d3dCompare) { return Lookup(kCompareFunctions, d3dCompare); }
std::optional<GLenum> AddressMode(DWORD d3dAddress) { return Lookup(kAddressModes, d3dAddress); }
std::optional<GLenum> PolygonMode(DWORD d3dFill) { return Lookup(kPolygonModes, d3dFill); }

std::optional<CullSetting> CullMode(DWORD d3dCull) {
    auto face = Lookup(kCullFaces, d3dCull);
    if (!face) return std::nullopt;
    // D3DCULL_NONE's GL_NONE turns culling off; CW and CCW turn it on with the table's face.
    return CullSetting{*face != GL_NONE, *face};
}

GLenum MinFilter(DWORD d3dMinFilter, DWORD d3dMipFilter) {
    int texel = d3dMinFilter == D3DTEXF_LINEAR ? 1 : 0;
    // NONE, POINT and LINEAR index the mip columns directly. For example, a LINEAR texel filter
    // with a POINT mip filter gives GL_LINEAR_MIPMAP_NEAREST.
    int mip = d3dMipFilter <= D3DTEXF_LINEAR ? static_cast<int>(d3dMipFilter) : 0;
    return kMinFilters[texel][mip];
}

GLenum MagFilter(DWORD d3dMagFilter) { return d3dMagFilter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

}  // namespace platform::gl
