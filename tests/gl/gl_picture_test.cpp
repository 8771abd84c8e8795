// What reaches the back buffer: pictures drawn through the real GL device and
// read back.
#include <cmath>
#include <cstring>
#include <ostream>
#include <numbers>

#include "tests/gl/gl_fixture.h"

namespace gltest {
namespace {

constexpr D3DCOLOR kBlack = D3DCOLOR_ARGB(255, 0, 0, 0);

D3DMATRIX RotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    D3DMATRIX m{};
    m._11 = c;
    m._13 = -s;
    m._22 = 1;
    m._31 = s;
    m._33 = c;
    m._44 = 1;
    return m;
}

TEST_F(GlDeviceTest, ClearFillsTheViewportOrOnlyTheGivenRectangles) {
    Clear(D3DCOLOR_ARGB(255, 10, 200, 30));
    Picture whole = Read();
    ASSERT_EQ(whole.width, static_cast<int>(kSize));
    ASSERT_EQ(whole.height, static_cast<int>(kSize));
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}, {32, 32}})
        EXPECT_TRUE(Near(whole.At(x, y), {10, 200, 30})) << x << ", " << y;

    // Rectangles count from the top-left corner, right and bottom exclusive.
    D3DRECT rect{0, 0, 8, 4};
    ASSERT_EQ(device_->Clear(1, &rect, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0), S_OK);
    Picture part = Read();
    EXPECT_TRUE(Near(part.At(0, 0), {255, 0, 0}));
    EXPECT_TRUE(Near(part.At(7, 3), {255, 0, 0}));
    EXPECT_TRUE(Near(part.At(8, 3), {10, 200, 30}));
    EXPECT_TRUE(Near(part.At(7, 4), {10, 200, 30}));
    EXPECT_TRUE(Near(part.At(0, 63), {10, 200, 30}));
}

// Lighting of a quad facing the viewer, material diffuse (0.5, 0.25, 1), no
// vertex colour (so the diffuse comes from the material).
struct LightCase {
    const char* name;
    D3DLIGHTTYPE type;
    D3DVECTOR position;
    D3DVECTOR direction;
    float range;
    bool turnedView;  // world and view turned against each other: lights must follow the view
    D3DCOLOR ambient;
    Rgb expected;
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class LightingTest : public GlDeviceTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightingTest, LightsTheQuadAsDirect3D) {
    const LightCase& c = GetParam();
    Clear(D3DCOLOR_ARGB(255, 50, 50, 50));
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    ASSERT_EQ(device_->SetMaterial(&material), S_OK);
    D3DLIGHT9 light{};
    light.Type = c.type;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Position = c.position;
    light.Direction = c.direction;
    light.Range = c.range;
    light.Attenuation0 = 1.0f;
    ASSERT_EQ(device_->SetLight(3, &light), S_OK);
    ASSERT_EQ(device_->LightEnable(3, TRUE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_AMBIENT, c.ambient), S_OK);
    if (c.turnedView) {
        D3DMATRIX world = RotationY(std::numbers::pi_v<float> / 2), view = RotationY(-std::numbers::pi_v<float> / 2);
        ASSERT_EQ(device_->SetTransform(D3DTS_WORLD, &world), S_OK);
        ASSERT_EQ(device_->SetTransform(D3DTS_VIEW, &view), S_OK);
    }
    auto quad = Quad(0.5f, D3DCOLOR_ARGB(255, 255, 255, 255));
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), S_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex)), S_OK);
    EXPECT_TRUE(Near(Centre(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lights, LightingTest,
    ::testing::Values(
        LightCase{"FacingIt", D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1}, 0, false, 0, {128, 64, 255}},
        LightCase{"FacingAway", D3DLIGHT_DIRECTIONAL, {}, {0, 0, -1}, 0, false, 0, {0, 0, 0}},
        LightCase{"FacingAwayWithAmbient", D3DLIGHT_DIRECTIONAL, {}, {0, 0, -1}, 0, false,
                  D3DCOLOR_ARGB(0, 64, 32, 16), {64, 32, 16}},
        // In world space this light points along +x; the view turns it to +z.
        LightCase{"WorldLightThroughView", D3DLIGHT_DIRECTIONAL, {}, {1, 0, 0}, 0, true, 0, {128, 64, 255}},
        LightCase{"WorldLightMissingAfterView", D3DLIGHT_DIRECTIONAL, {}, {0, 0, 1}, 0, true, 0, {0, 0, 0}},
        LightCase{"DistantPointLight", D3DLIGHT_POINT, {0, 0, -1000}, {}, 2000, false, 0, {128, 64, 255}},
        LightCase{"PointLightOutOfRange", D3DLIGHT_POINT, {0, 0, -1000}, {}, 10, false, 0, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, UnlitVerticesShowTheirColourOrWhite) {
    Unlit();
    Clear(kBlack);
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 200, 100, 50)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {200, 100, 50}));

    // Without a diffuse element (a wider stride skips it) a vertex is white.
    Clear(kBlack);
    auto quad = Quad(0.5f, D3DCOLOR_ARGB(255, 200, 100, 50));
    ASSERT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), S_OK);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex)), S_OK);
    EXPECT_TRUE(Near(Centre(), {255, 255, 255}));
}

TEST_F(GlDeviceTest, StageZeroModulatesTheTextureTopRowFirst) {
    Unlit();
    // Texel rows as in memory: the first row is the top of the picture.
    IDirect3DTexture9* texture = MakeTexture(2, 2,
                                             {D3DCOLOR_ARGB(255, 255, 0, 0), D3DCOLOR_ARGB(255, 0, 255, 0),
                                              D3DCOLOR_ARGB(255, 0, 0, 255), D3DCOLOR_ARGB(255, 255, 255, 255)});
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    Clear(kBlack);
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 255, 128, 255)), kVertexFvf);
    Picture picture = Read();
    EXPECT_TRUE(Near(picture.At(16, 16), {255, 0, 0}));
    EXPECT_TRUE(Near(picture.At(48, 16), {0, 128, 0}));
    EXPECT_TRUE(Near(picture.At(16, 48), {0, 0, 255}));
    EXPECT_TRUE(Near(picture.At(48, 48), {255, 128, 255}));

    // No texture bound: the stage samples opaque white, leaving the colour.
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    Clear(kBlack);
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 255, 128, 255)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {255, 128, 255}));
    texture->Release();
}

struct FormatCase {
    const char* name;
    D3DFORMAT format;
    std::uint32_t texel;  // as stored: a D3DCOLOR, or one alpha byte for A8
    Rgb expected;         // blended over blue by the texel's alpha
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class TextureFormatTest : public GlDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TextureFormatTest, ReadsColourAndAlphaAsDirect3D) {
    const FormatCase& c = GetParam();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    std::memcpy(locked.pBits, &c.texel, c.format == D3DFMT_A8 ? 1 : 4);
    ASSERT_EQ(texture->UnlockRect(0), S_OK);
    Unlit();
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), S_OK);
    Clear(D3DCOLOR_ARGB(255, 0, 0, 255));
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 255, 255, 255)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), c.expected));
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextureFormatTest,
    ::testing::Values(FormatCase{"A8R8G8B8KeepsAlpha", D3DFMT_A8R8G8B8, D3DCOLOR_ARGB(0, 255, 0, 0), {0, 0, 255}},
                      FormatCase{"X8R8G8B8IsOpaque", D3DFMT_X8R8G8B8, D3DCOLOR_ARGB(0, 255, 0, 0), {255, 0, 0}},
                      FormatCase{"A8IsWhiteWithAlpha", D3DFMT_A8, 255, {255, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, EmissiveWhiteShowsTheTextureAtFullBrightness) {
    // The engine's textured cube: vertex colours, material with white
    // diffuse and emissive, a light from behind. The lit colour saturates.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {D3DCOLOR_ARGB(255, 90, 160, 220)});
    ASSERT_NE(texture, nullptr);
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 1, 1, 0};
    material.Emissive = {1, 1, 1, 0};
    ASSERT_EQ(device_->SetMaterial(&material), S_OK);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, -1};
    ASSERT_EQ(device_->SetLight(1, &light), S_OK);
    ASSERT_EQ(device_->LightEnable(1, TRUE), S_OK);
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    Clear(kBlack);
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 20, 20, 20)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {90, 160, 220}));
    texture->Release();
}

struct DepthCase {
    const char* name;
    BOOL zEnable;
    float firstZ, secondZ;
    Rgb expected;  // first quad red, second green
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class DepthTest : public GlDeviceTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTest, NearHidesFarWhenDepthIsOn) {
    const DepthCase& c = GetParam();
    Unlit();
    ASSERT_EQ(device_->SetRenderState(D3DRS_ZENABLE, c.zEnable), S_OK);
    Clear(kBlack);
    Draw(Quad(c.firstZ, D3DCOLOR_ARGB(255, 255, 0, 0)), kVertexFvf);
    Draw(Quad(c.secondZ, D3DCOLOR_ARGB(255, 0, 255, 0)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), c.expected));
}

INSTANTIATE_TEST_SUITE_P(Depth, DepthTest,
                         ::testing::Values(DepthCase{"FarDrawnLast", TRUE, 0.2f, 0.8f, {255, 0, 0}},
                                           DepthCase{"NearDrawnLast", TRUE, 0.8f, 0.2f, {0, 255, 0}},
                                           DepthCase{"DepthOff", FALSE, 0.2f, 0.8f, {0, 255, 0}},
                                           // Direct3D clips z to 0..1 (GL to -1..1).
                                           DepthCase{"OutsideZeroToOneClipped", TRUE, -0.25f, 1.25f, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CullCase {
    const char* name;
    D3DCULL mode;
    bool reversed;
    bool drawn;
};

void PrintTo(const CullCase& c, std::ostream* os) { *os << c.name; }

class CullTest : public GlDeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullsByScreenWindingAsDirect3D) {
    const CullCase& c = GetParam();
    Unlit();
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, c.mode), S_OK);
    Clear(kBlack);
    auto quad = Quad(0.5f, D3DCOLOR_ARGB(255, 255, 255, 255));
    Draw(c.reversed ? Reversed(quad) : quad, kVertexFvf);
    EXPECT_TRUE(Near(Centre(), c.drawn ? Rgb{255, 255, 255} : Rgb{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cull, CullTest,
                         ::testing::Values(CullCase{"CcwKeepsClockwise", D3DCULL_CCW, false, true},
                                           CullCase{"CcwDropsCounterClockwise", D3DCULL_CCW, true, false},
                                           CullCase{"CwDropsClockwise", D3DCULL_CW, false, false},
                                           CullCase{"CwKeepsCounterClockwise", D3DCULL_CW, true, true},
                                           CullCase{"NoneKeepsBoth", D3DCULL_NONE, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// One draw of two overlapping quads, one facing the viewer and one turned
// away, with culling off: whichever is nearer shows, in either order, also
// when the device draws the front faces first. Where the two lie in one
// plane, the one later in index order wins the tie over the whole area, as
// in index order: such a draw is not reordered.
struct FacingCase {
    const char* name;
    bool backFaceFirst;
    float frontZ, backZ;
    BOOL blend;    // blending keeps the draw in index order
    bool indexed;  // from buffers, as a mesh draws; else from caller memory
    Rgb expected;  // front face green, back face red
    std::uint64_t draws;  // front faces first takes two passes through GL
};

void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class FacingTest : public GlDeviceTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(FacingTest, TheNearerFaceShowsWhateverItsFacing) {
    const FacingCase& c = GetParam();
    Unlit();
    ASSERT_EQ(device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend), S_OK);
    const auto front = Quad(c.frontZ, D3DCOLOR_ARGB(255, 0, 255, 0));
    const auto back = Reversed(Quad(c.backZ, D3DCOLOR_ARGB(255, 255, 0, 0)));
    std::array<Vertex, 12> both{};
    std::copy(c.backFaceFirst ? back.begin() : front.begin(), c.backFaceFirst ? back.end() : front.end(),
              both.begin());
    std::copy(c.backFaceFirst ? front.begin() : back.begin(), c.backFaceFirst ? front.end() : back.end(),
              both.begin() + 6);
    Clear(kBlack);
    const std::uint64_t draws = platform::gl::CountersOf(device_)->draws;
    if (c.indexed)
        DrawIndexed(both);
    else
        Draw(both, kVertexFvf);
    const Picture picture = Read();
    // The whole overlap, not just its centre.
    for (auto [x, y] : {std::pair{2, 2}, {32, 32}, {61, 61}, {61, 2}, {2, 61}})
        EXPECT_TRUE(Near(picture.At(x, y), c.expected)) << x << ", " << y;
    EXPECT_EQ(platform::gl::CountersOf(device_)->draws - draws, c.draws);
}

INSTANTIATE_TEST_SUITE_P(
    Facing, FacingTest,
    ::testing::Values(FacingCase{"BackFirstAndNearer", true, 0.6f, 0.3f, FALSE, true, {255, 0, 0}, 2},
                      FacingCase{"BackFirstAndFarther", true, 0.3f, 0.6f, FALSE, true, {0, 255, 0}, 2},
                      FacingCase{"FrontFirstAndNearer", false, 0.3f, 0.6f, FALSE, true, {0, 255, 0}, 2},
                      FacingCase{"FrontFirstAndFarther", false, 0.6f, 0.3f, FALSE, true, {255, 0, 0}, 2},
                      FacingCase{"BackFirstInOnePlane", true, 0.5f, 0.5f, FALSE, true, {0, 255, 0}, 1},
                      FacingCase{"FrontFirstInOnePlane", false, 0.5f, 0.5f, FALSE, true, {255, 0, 0}, 1},
                      FacingCase{"BlendedInIndexOrder", true, 0.6f, 0.3f, TRUE, true, {255, 0, 0}, 1},
                      FacingCase{"CallerMemoryInIndexOrder", true, 0.5f, 0.5f, FALSE, false, {0, 255, 0}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, AlphaBlendMixesWithTheBackBuffer) {
    Unlit();
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), S_OK);
    Clear(D3DCOLOR_ARGB(255, 0, 0, 255));
    Draw(Quad(0.5f, D3DCOLOR_ARGB(64, 255, 0, 0)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {64, 0, 191}));

    // The alpha test drops what fails before blending sees it.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, 100), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL), S_OK);
    Clear(D3DCOLOR_ARGB(255, 0, 0, 255));
    Draw(Quad(0.5f, D3DCOLOR_ARGB(64, 255, 0, 0)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {0, 0, 255}));
}

// Blending reads the destination alpha a clear or a draw left in a back
// buffer with alpha, and 1 in one without, however much alpha the window
// under it carries.
struct DestinationAlphaCase {
    const char* name;
    D3DFORMAT format;
    int alpha;  // what blending and read-back see
};

class DestinationAlphaTest : public GlDeviceTest, public ::testing::WithParamInterface<DestinationAlphaCase> {};

TEST_P(DestinationAlphaTest, IsWhatTheBackBufferFormatHolds) {
    device_->Release();
    device_ = nullptr;
    params_ = WindowedParams(window_, kSize, kSize);
    params_.BackBufferFormat = GetParam().format;
    ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &params_, &device_),
              S_OK);
    Unlit();
    ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), S_OK);
    Clear(D3DCOLOR_ARGB(0, 0, 0, 255));
    Draw(Quad(0.5f, D3DCOLOR_ARGB(64, 0, 0, 255)), kVertexFvf);
    Picture drawn = Read();
    EXPECT_EQ(drawn.rgba[(std::size_t(drawn.height / 2) * drawn.width + drawn.width / 2) * 4 + 3], GetParam().alpha);

    // White scaled by the destination alpha shows it in every channel.
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO), S_OK);
    Draw(Quad(0.4f, D3DCOLOR_ARGB(255, 255, 255, 255)), kVertexFvf);
    const int a = GetParam().alpha;
    EXPECT_TRUE(Near(Centre(), {a, a, a}));
}

INSTANTIATE_TEST_SUITE_P(Formats, DestinationAlphaTest,
                         ::testing::Values(DestinationAlphaCase{"WithoutAlpha", D3DFMT_X8R8G8B8, 255},
                                           DestinationAlphaCase{"WithAlpha", D3DFMT_A8R8G8B8, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, PretransformedQuadCoversThePixelsItNames) {
    // Pixel centres sit on integer coordinates: this quad covers columns
    // 10..19 and rows 5..14, counted from the top-left corner.
    D3DCOLOR white = D3DCOLOR_ARGB(255, 255, 255, 255);
    std::array<ScreenVertex, 6> quad{{{9.5f, 4.5f, 0.5f, 1, white},
                                      {19.5f, 4.5f, 0.5f, 1, white},
                                      {9.5f, 14.5f, 0.5f, 1, white},
                                      {9.5f, 14.5f, 0.5f, 1, white},
                                      {19.5f, 4.5f, 0.5f, 1, white},
                                      {19.5f, 14.5f, 0.5f, 1, white}}};
    Clear(kBlack);
    Draw(quad, kScreenFvf);
    Picture picture = Read();
    auto lit = [&](int x, int y) { return picture.At(x, y).r > 128; };
    EXPECT_TRUE(lit(10, 5));
    EXPECT_TRUE(lit(19, 14));
    EXPECT_FALSE(lit(9, 5));
    EXPECT_FALSE(lit(10, 4));
    EXPECT_FALSE(lit(20, 14));
    EXPECT_FALSE(lit(19, 15));
}

TEST_F(GlDeviceTest, TransformedGeometrySharesDirect3DPixelCentres) {
    // With identity transforms normalised x = -1 is the left edge of pixel
    // column 0 minus half a pixel: x_screen = (x + 1) * 32 - 0.5 pixel
    // centres on integers. Edges a quarter pixel past 10 and 5 leave column
    // 10 and row 5 out, column 11 and row 6 in.
    auto ndcX = [](float screen) { return screen / 32.0f - 1.0f; };
    auto ndcY = [](float screen) { return 1.0f - screen / 32.0f; };
    float left = ndcX(10.25f), top = ndcY(5.25f), right = ndcX(40.25f), bottom = ndcY(40.25f);
    D3DCOLOR white = D3DCOLOR_ARGB(255, 255, 255, 255);
    Vertex topLeft{left, top, 0.5f, 0, 0, -1, white, 0, 0};
    Vertex topRight{right, top, 0.5f, 0, 0, -1, white, 1, 0};
    Vertex bottomLeft{left, bottom, 0.5f, 0, 0, -1, white, 0, 1};
    Vertex bottomRight{right, bottom, 0.5f, 0, 0, -1, white, 1, 1};
    Unlit();
    Clear(kBlack);
    Draw(std::array<Vertex, 6>{topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight}, kVertexFvf);
    Picture picture = Read();
    auto lit = [&](int x, int y) { return picture.At(x, y).r > 128; };
    EXPECT_FALSE(lit(10, 20));
    EXPECT_TRUE(lit(11, 20));
    EXPECT_FALSE(lit(20, 5));
    EXPECT_TRUE(lit(20, 6));
}

struct IndexCase {
    const char* name;
    D3DFORMAT format;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexedDrawTest : public GlDeviceTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(IndexedDrawTest, DrawsFromBuffersWithBaseVertex) {
    Unlit();
    // Vertices 0..3 are a red quad, 4..7 a green one; indices name 0..3 and
    // the base vertex moves them to the green quad.
    auto red = Quad(0.5f, D3DCOLOR_ARGB(255, 255, 0, 0));
    auto green = Quad(0.5f, D3DCOLOR_ARGB(255, 0, 255, 0));
    std::array<Vertex, 8> vertices{red[0], red[1], red[2], red[5], green[0], green[1], green[2], green[5]};
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device_->CreateVertexBuffer(sizeof(vertices), 0, kVertexFvf, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), sizeof(vertices));
    ASSERT_EQ(vb->Unlock(), S_OK);

    // A list (indices 0..5) and a strip (6..9) over the same four corners.
    const std::uint32_t indices[10] = {0, 1, 2, 2, 1, 3, 0, 1, 2, 3};
    UINT indexSize = GetParam().format == D3DFMT_INDEX32 ? 4 : 2;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(10 * indexSize, 0, GetParam().format, D3DPOOL_MANAGED, &ib, nullptr), S_OK);
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    for (int i = 0; i < 10; ++i) {
        if (indexSize == 4)
            static_cast<std::uint32_t*>(data)[i] = indices[i];
        else
            static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(indices[i]);
    }
    ASSERT_EQ(ib->Unlock(), S_OK);

    ASSERT_EQ(device_->SetFVF(kVertexFvf), S_OK);
    ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(Vertex)), S_OK);
    ASSERT_EQ(device_->SetIndices(ib), S_OK);
    Clear(kBlack);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 0, 4, 0, 2), S_OK);
    EXPECT_TRUE(Near(Centre(), {0, 255, 0}));
    // A base vertex that sends indices past the vertex buffer, or indices
    // past the index buffer, are refused.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 5, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 5, 2), D3DERR_INVALIDCALL);

    // The device holds its own references: the buffers live until unbound.
    vb->Release();
    ib->Release();
    Clear(kBlack);
    ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 4, 0, 4, 6, 2), S_OK);
    Picture strip = Read();
    EXPECT_TRUE(Near(strip.At(8, 8), {0, 255, 0}));
    EXPECT_TRUE(Near(strip.At(56, 56), {0, 255, 0}));
    ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), S_OK);
    ASSERT_EQ(device_->SetIndices(nullptr), S_OK);
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexedDrawTest,
                         ::testing::Values(IndexCase{"Index16", D3DFMT_INDEX16}, IndexCase{"Index32", D3DFMT_INDEX32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GlDeviceTest, UnlockingLevelZeroRebuildsTheMipChain) {
    Unlit();
    // Level 1 of this 2 x 2 texture is the mean of its texels.
    IDirect3DTexture9* texture = MakeTexture(2, 2,
                                             {D3DCOLOR_ARGB(255, 255, 0, 0), D3DCOLOR_ARGB(255, 0, 255, 0),
                                              D3DCOLOR_ARGB(255, 0, 0, 255), D3DCOLOR_ARGB(255, 255, 255, 255)},
                                             0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetLevelCount(), 2u);
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT), S_OK);
    // One pixel showing the whole texture samples the smallest level.
    std::array<ScreenVertex, 6> pixel{{{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF},
                                       {0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF},
                                       {-0.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF},
                                       {-0.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF},
                                       {0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF},
                                       {0.5f, 0.5f, 0.5f, 1, 0xFFFFFFFF}}};
    struct TexturedScreenVertex {
        ScreenVertex position;
        float u, v;
    };
    std::array<TexturedScreenVertex, 6> textured{};
    const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 6; ++i) textured[i] = {pixel[i], uv[i][0], uv[i][1]};
    Clear(kBlack);
    Draw(textured, kScreenFvf | D3DFVF_TEX1);
    EXPECT_TRUE(Near(Read().At(0, 0), {128, 128, 128}, 3));
    texture->Release();
}

}  // namespace
}  // namespace gltest
