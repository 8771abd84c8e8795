// Every row of the Direct3D-to-GL translation tables, and what falls outside.
#include <gtest/gtest.h>

#include "platform/gl/gl_enums.h"

namespace {

using platform::gl::AddressMode;
using platform::gl::BlendFactor;
using platform::gl::CompareFunction;
using platform::gl::CullMode;
using platform::gl::MagFilter;
using platform::gl::MinFilter;
using platform::gl::PolygonMode;

// Each table pairs a Direct3D value with the GL enum its function must return; on a mismatch the
// message names the Direct3D value.
TEST(GlEnums, EveryRowTranslates) {
    const std::pair<DWORD, GLenum> blends[] = {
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
    };
    for (auto [d3d, gl] : blends) EXPECT_EQ(BlendFactor(d3d), gl) << "blend " << d3d;

    const std::pair<DWORD, GLenum> compares[] = {
        {D3DCMP_NEVER, GL_NEVER},     {D3DCMP_LESS, GL_LESS},         {D3DCMP_EQUAL, GL_EQUAL},
        {D3DCMP_LESSEQUAL, GL_LEQUAL}, {D3DCMP_GREATER, GL_GREATER},   {D3DCMP_NOTEQUAL, GL_NOTEQUAL},
        {D3DCMP_GREATEREQUAL, GL_GEQUAL}, {D3DCMP_ALWAYS, GL_ALWAYS},
    };
    for (auto [d3d, gl] : compares) EXPECT_EQ(CompareFunction(d3d), gl) << "compare " << d3d;

    const std::pair<DWORD, GLenum> addresses[] = {
        {D3DTADDRESS_WRAP, GL_REPEAT}, {D3DTADDRESS_MIRROR, GL_MIRRORED_REPEAT}, {D3DTADDRESS_CLAMP, GL_CLAMP_TO_EDGE}};
    for (auto [d3d, gl] : addresses) EXPECT_EQ(AddressMode(d3d), gl) << "address " << d3d;

    const std::pair<DWORD, GLenum> fills[] = {
        {D3DFILL_POINT, GL_POINT}, {D3DFILL_WIREFRAME, GL_LINE}, {D3DFILL_SOLID, GL_FILL}};
    for (auto [d3d, gl] : fills) EXPECT_EQ(PolygonMode(d3d), gl) << "fill " << d3d;

    // Direct3D's front faces are clockwise (glFrontFace(GL_CW)).
    EXPECT_FALSE(CullMode(D3DCULL_NONE)->enabled);
    EXPECT_TRUE(CullMode(D3DCULL_CW)->enabled);
    // With front faces clockwise, D3DCULL_CW removes GL front faces and D3DCULL_CCW removes back
    // faces, and D3DCULL_NONE turns culling off.
    EXPECT_EQ(CullMode(D3DCULL_CW)->face, static_cast<GLenum>(GL_FRONT));
    EXPECT_TRUE(CullMode(D3DCULL_CCW)->enabled);
    EXPECT_EQ(CullMode(D3DCULL_CCW)->face, static_cast<GLenum>(GL_BACK));

    // The GL minification filter comes from two Direct3D values: mip filter NONE gives a filter
    // without mipmaps, and POINT or LINEAR picks nearest or linear between levels.
    struct FilterCase {
        DWORD min, mip;
        GLenum gl;
    };
    const FilterCase minFilters[] = {
        {D3DTEXF_POINT, D3DTEXF_NONE, GL_NEAREST},
        {D3DTEXF_POINT, D3DTEXF_POINT, GL_NEAREST_MIPMAP_NEAREST},
        {D3DTEXF_POINT, D3DTEXF_LINEAR, GL_NEAREST_MIPMAP_LINEAR},
        {D3DTEXF_LINEAR, D3DTEXF_NONE, GL_LINEAR},
        {D3DTEXF_LINEAR, D3DTEXF_POINT, GL_LINEAR_MIPMAP_NEAREST},
        {D3DTEXF_LINEAR, D3DTEXF_LINEAR, GL_LINEAR_MIPMAP_LINEAR},
    };
    for (const FilterCase& c : minFilters) EXPECT_EQ(MinFilter(c.min, c.mip), c.gl) << c.min << "/" << c.mip;
    // Magnification takes only the filter, since mipmaps do not apply.
    EXPECT_EQ(MagFilter(D3DTEXF_POINT), static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(MagFilter(D3DTEXF_LINEAR), static_cast<GLenum>(GL_LINEAR));
}

// Functions with no translation return an empty result, which EXPECT_FALSE tests.
TEST(GlEnums, ValuesOutsideTheTablesHaveNoTranslation) {
    // Direct3D numbers these enums from 1, so 0 never translates; the other values lie past each
    // table's last row.
    for (DWORD outside : {0u, 11u, 0xFFFFFFFFu}) EXPECT_FALSE(BlendFactor(outside)) << outside;
    for (DWORD outside : {0u, 9u}) EXPECT_FALSE(CompareFunction(outside)) << outside;
    for (DWORD outside : {0u, 4u}) EXPECT_FALSE(AddressMode(outside)) << outside;
    for (DWORD outside : {0u, 4u}) EXPECT_FALSE(PolygonMode(outside)) << outside;
    for (DWORD outside : {0u, 4u}) EXPECT_FALSE(CullMode(outside)) << outside;
    // Filters degrade instead: an unknown filter is POINT, an unknown mip filter NONE.
    EXPECT_EQ(MinFilter(7, 9), static_cast<GLenum>(GL_NEAREST));
}

}  // namespace
