// The fixed-function program's variants: each state draws with the variant
// made for it, values set while another variant was in use reach the one
// that draws, and variants come back after the cache let them go.
#include "platform/gl/gl_shader.h"
#include "tests/gl/gl_fixture.h"

namespace gltest {
namespace {

constexpr D3DCOLOR kBlack = D3DCOLOR_ARGB(255, 0, 0, 0);

class VariantTest : public GlDeviceTest {
protected:
    std::uint64_t Builds() { return platform::gl::CountersOf(device_)->programBuilds; }

    void SetMaterialDiffuse(float r, float g, float b) {
        D3DMATERIAL9 material{};
        material.Diffuse = {r, g, b, 1.0f};
        ASSERT_EQ(device_->SetMaterial(&material), S_OK);
    }

    // A directional light of colour (red, 1, 1) shining straight at quads
    // that face the viewer.
    void SetFrontLight(DWORD index, float red) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {red, 1.0f, 1.0f, 1.0f};
        light.Direction = {0, 0, 1};
        ASSERT_EQ(device_->SetLight(index, &light), S_OK);
        ASSERT_EQ(device_->LightEnable(index, TRUE), S_OK);
    }

    // The quad lit by the material alone (no vertex colour in the format).
    Rgb DrawLit() {
        EXPECT_EQ(device_->SetRenderState(D3DRS_LIGHTING, TRUE), S_OK);
        Clear(kBlack);
        auto quad = Quad(0.5f, D3DCOLOR_ARGB(255, 200, 100, 50));
        EXPECT_EQ(device_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), S_OK);
        EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(Vertex)), S_OK);
        return Centre();
    }

    Rgb DrawUnlit() {
        Unlit();
        Clear(kBlack);
        Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 200, 100, 50)), kVertexFvf);
        return Centre();
    }
};

TEST_F(VariantTest, ValuesSetUnderAnotherVariantReachTheOneThatDraws) {
    SetMaterialDiffuse(0.5f, 0.25f, 1.0f);
    SetFrontLight(2, 1.0f);
    EXPECT_TRUE(Near(DrawLit(), {128, 64, 255}));
    EXPECT_TRUE(Near(DrawUnlit(), {200, 100, 50}));
    const std::uint64_t builds = Builds();

    // Material and light change while the unlit variant (which reads
    // neither) is in use; the lit one must see both when it draws again.
    SetMaterialDiffuse(1.0f, 0.5f, 0.5f);
    SetFrontLight(2, 0.5f);
    EXPECT_TRUE(Near(DrawUnlit(), {200, 100, 50}));
    EXPECT_TRUE(Near(DrawLit(), {128, 128, 128}));
    EXPECT_EQ(Builds(), builds) << "a state seen before reuses its variant";

    // A second light of another type is another variant, built after a
    // Present has let the shader compiler go; switching it off returns to
    // the first.
    D3DLIGHT9 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {0.0f, 0.5f, 0.0f, 1.0f};
    point.Position = {0, 0, -10};
    point.Range = 100;
    point.Attenuation0 = 1;
    ASSERT_EQ(device_->SetLight(5, &point), S_OK);
    ASSERT_EQ(device_->LightEnable(5, TRUE), S_OK);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(Near(DrawLit(), {128, 191, 128}));
    EXPECT_EQ(Builds(), builds + 1);
    ASSERT_EQ(device_->LightEnable(5, FALSE), S_OK);
    EXPECT_TRUE(Near(DrawLit(), {128, 128, 128}));
    EXPECT_EQ(Builds(), builds + 1);
}

struct StageCase {
    const char* name;
    DWORD colorOp, colorArg1, colorArg2;
    DWORD alphaTest, alphaFunc;
    Rgb expected;
};

TEST_F(VariantTest, EachStageAndAlphaTestStateDrawsItsOwnWay) {
    // One device draws the cases in turn, so every case follows another
    // variant: a case that took its predecessor's program would show it.
    // Texture (30, 60, 90) with alpha 100, vertices (200, 100, 50) with
    // alpha 255, over a red background.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {D3DCOLOR_ARGB(100, 30, 60, 90)});
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    Unlit();
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, 150), S_OK);
    const StageCase cases[] = {
        {"Modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_ALWAYS, {24, 24, 18}},
        {"TextureOnly", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_ALWAYS, {30, 60, 90}},
        {"DiffuseOnly", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_ALWAYS, {200, 100, 50}},
        {"Disabled", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_ALWAYS, {200, 100, 50}},
        // Alpha comes from the texture (100) under the default alpha op.
        {"AlphaBelowReferenceFailsGreater", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, TRUE, D3DCMP_GREATER,
         {255, 0, 0}},
        {"AlphaBelowReferencePassesLess", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, TRUE, D3DCMP_LESS,
         {30, 60, 90}},
        {"AlphaTestOffPassesAll", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_GREATER,
         {30, 60, 90}},
        {"ModulateAgain", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, FALSE, D3DCMP_ALWAYS, {24, 24, 18}},
    };
    for (const StageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLOROP, c.colorOp), S_OK);
        ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG1, c.colorArg1), S_OK);
        ASSERT_EQ(device_->SetTextureStageState(0, D3DTSS_COLORARG2, c.colorArg2), S_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, c.alphaTest), S_OK);
        ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAFUNC, c.alphaFunc), S_OK);
        Clear(D3DCOLOR_ARGB(255, 255, 0, 0));
        Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 200, 100, 50)), kVertexFvf);
        EXPECT_TRUE(Near(Centre(), c.expected));
    }
    texture->Release();
}

TEST_F(VariantTest, AVariantLetGoIsBuiltAgainAndDrawsRight) {
    // Lights 0..8 with four alpha tests make 36 states, more than the cache
    // keeps. The first of them is the state the device built its first
    // variant for; the four unlit by any light are used longest ago and go.
    const DWORD funcs[] = {D3DCMP_ALWAYS, D3DCMP_GREATER, D3DCMP_GREATEREQUAL, D3DCMP_NOTEQUAL};
    constexpr std::uint64_t kStates = 9 * std::size(funcs);
    static_assert(kStates - platform::gl::ProgramCache::kMaxPrograms >= 2);
    D3DMATERIAL9 material{};
    material.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
    material.Emissive = {0.0f, 0.25f, 0.5f, 0.0f};
    ASSERT_EQ(device_->SetMaterial(&material), S_OK);
    ASSERT_EQ(device_->SetRenderState(D3DRS_ALPHAREF, 1), S_OK);
    for (DWORD index = 0; index < 8; ++index) SetFrontLight(index, 0.0f);
    auto drawWith = [&](DWORD lights, DWORD func) {
        for (DWORD index = 0; index < 8; ++index) EXPECT_EQ(device_->LightEnable(index, index < lights), S_OK);
        EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHATESTENABLE, func != D3DCMP_ALWAYS), S_OK);
        EXPECT_EQ(device_->SetRenderState(D3DRS_ALPHAFUNC, func), S_OK);
        return DrawLit();
    };
    const std::uint64_t before = Builds();
    for (DWORD lights = 0; lights <= 8; ++lights)
        for (DWORD func : funcs) drawWith(lights, func);
    EXPECT_EQ(Builds(), before + kStates - 1);

    // No light: the emissive colour alone, opaque enough to pass the test.
    EXPECT_TRUE(Near(drawWith(0, D3DCMP_GREATER), {0, 64, 128}));
    EXPECT_EQ(Builds(), before + kStates);
    // The newest variants stayed.
    drawWith(8, D3DCMP_NOTEQUAL);
    EXPECT_EQ(Builds(), before + kStates);
}

}  // namespace
}  // namespace gltest
