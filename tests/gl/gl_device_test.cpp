// The GL device's life: creation, states, presentation, loss and Reset, the
// resources it hands out, and what it refuses.
#include <SDL2/SDL.h>

#include <cstring>

#include "platform/window/sdl_window.h"
#include "tests/gl/gl_fixture.h"

namespace gltest {
namespace {

// Each element is compared exactly against 1 on the diagonal and 0 elsewhere, so any rounding in a
// stored default transform fails the check.
bool IsIdentity(const D3DMATRIX& m) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (m.m[row][col] != (row == col ? 1.0f : 0.0f)) return false;
    return true;
}

// SetUp already made a 64 x 64 device; CreateDevice releases it and asks for 0 x 0, so the back
// buffer must take the 640 x 480 client size of the window SetUp opened.
TEST_F(GlDeviceTest, CreationTakesTheWindowSizeAndDirect3DDefaults) {
    ASSERT_EQ(CreateDevice(0, 0), S_OK);
    // params_ goes to CreateDevice by pointer, and the test expects the zero width and height in
    // it to be replaced with the size actually chosen.
    EXPECT_EQ(params_.BackBufferWidth, 640u);
    EXPECT_EQ(params_.BackBufferHeight, 480u);
    // The default viewport must cover the whole resolved back buffer with the full 0 to 1 depth
    // range.
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), S_OK);
    EXPECT_EQ(viewport.X, 0u);
    EXPECT_EQ(viewport.Y, 0u);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
    EXPECT_EQ(viewport.MinZ, 0.0f);
    EXPECT_EQ(viewport.MaxZ, 1.0f);

    // Render states and the values expected straight after creation, before any Set call.
    const std::pair<D3DRENDERSTATETYPE, DWORD> renderDefaults[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_LIGHTING, TRUE},
        {D3DRS_COLORVERTEX, TRUE},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},
        {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
        {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_AMBIENT, 0},
        {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_COLORWRITEENABLE, 0xF},
    };
    for (auto [state, expected] : renderDefaults) {
        // The value is prefilled with something no expected default equals, so a Get that reports
        // S_OK without writing is caught.
        DWORD value = 0xDEAD;
        ASSERT_EQ(device_->GetRenderState(state, &value), S_OK);
        EXPECT_EQ(value, expected) << "render state " << state;
    }
    // Sampler defaults are checked on sampler 0 only.
    const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplerDefaults[] = {
        {D3DSAMP_MINFILTER, D3DTEXF_POINT}, {D3DSAMP_MAGFILTER, D3DTEXF_POINT}, {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP}};
    for (auto [type, expected] : samplerDefaults) {
        DWORD value = 0xDEAD;
        ASSERT_EQ(device_->GetSamplerState(0, type, &value), S_OK);
        EXPECT_EQ(value, expected) << "sampler state " << type;
    }
    // Texture stage defaults are checked on stage 0 only: by default it modulates the texture with
    // the current colour and takes alpha from the texture.
    const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stageDefaults[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
        {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}};
    for (auto [type, expected] : stageDefaults) {
        DWORD value = 0xDEAD;
        ASSERT_EQ(device_->GetTextureStageState(0, type, &value), S_OK);
        EXPECT_EQ(value, expected) << "stage state " << type;
    }
    // World, view and projection must all start as identity.
    for (auto transform : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION}) {
        D3DMATRIX m{};
        ASSERT_EQ(device_->GetTransform(transform, &m), S_OK);
        EXPECT_TRUE(IsIdentity(m)) << "transform " << transform;
    }
    D3DMATERIAL9 material{};
    // Power is prefilled with a non-zero value so a GetMaterial that writes nothing fails; a fresh
    // material is all zero.
    material.Power = 5;
    ASSERT_EQ(device_->GetMaterial(&material), S_OK);
    EXPECT_EQ(material.Power, 0.0f);
    EXPECT_EQ(material.Diffuse.r, 0.0f);
}

// The device is recreated at the window's 640 x 480, the window is then enlarged through SDL, and
// one Present must still see the creation size everywhere.
TEST_F(GlDeviceTest, BackBufferKeepsItsSizeWhenTheWindowIsResized) {
    ASSERT_EQ(CreateDevice(0, 0), S_OK);
    int hookCalls = 0;
    int hookWidth = 0, hookHeight = 0;
    // The hook runs inside Present and reads the back buffer there; it captures locals by
    // reference, so it is cleared (below) before the test ends and before other tests run.
    platform::gl::SetPresentHook([&](IDirect3DDevice9* device) {
        ++hookCalls;
        std::vector<std::uint8_t> rgba;
        EXPECT_TRUE(platform::gl::ReadBackBuffer(device, rgba, hookWidth, hookHeight));
    });
    // SdlWindowOf gives the SDL window behind the HWND, so the resize goes through SDL rather than
    // the device.
    SDL_SetWindowSize(platform::window::SdlWindowOf(window_), 800, 600);
    Clear(D3DCOLOR_ARGB(255, 0, 0, 255));
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    platform::gl::SetPresentHook(nullptr);

    // One Present gives exactly one hook call.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(hookWidth, 640);
    EXPECT_EQ(hookHeight, 480);
    // The back buffer, read after Present, and the viewport both keep 640 x 480, not 800 x 600.
    Picture picture = Read();
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    D3DVIEWPORT9 viewport{};
    ASSERT_EQ(device_->GetViewport(&viewport), S_OK);
    EXPECT_EQ(viewport.Width, 640u);
    EXPECT_EQ(viewport.Height, 480u);
}

// Lighting, a light and a texture are set up before a simulated loss; with the loss count of 2,
// the test expects exactly two Resets to fail before a third succeeds.
TEST_F(GlDeviceTest, ResetAfterALossFailsWhileToldToThenRestoresEverything) {
    // Reset restores lighting to TRUE, which is why Unlit is called again before the final draw.
    Unlit();
    // The 1 x 1 texture is made before the loss so the test can show it survives and carries data
    // written while the device is lost.
    IDirect3DTexture9* texture = MakeTexture(1, 1, {D3DCOLOR_ARGB(255, 200, 40, 10)});
    ASSERT_NE(texture, nullptr);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Direction = {0, 0, 1};
    // Light 1 is set and enabled so that, after Reset, GetLightEnable on it can show the light is
    // gone altogether.
    ASSERT_EQ(device_->SetLight(1, &light), S_OK);
    ASSERT_EQ(device_->LightEnable(1, TRUE), S_OK);

    platform::gl::SimulateDeviceLoss(device_, 2);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // The back buffer cannot be read while the device is lost.
    EXPECT_FALSE(platform::gl::ReadBackBuffer(device_, rgba, width, height));
    // Drawing on a lost device does nothing and does not fail.
    EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), S_OK);
    // The texture can still be written while the device is lost.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    *static_cast<D3DCOLOR*>(locked.pBits) = D3DCOLOR_ARGB(255, 10, 220, 30);
    ASSERT_EQ(texture->UnlockRect(0), S_OK);

    // Both Resets fail; after them TestCooperativeLevel moves from DEVICELOST to DEVICENOTRESET,
    // yet Present still reports the loss until a Reset succeeds.
    EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->Reset(&params_), D3DERR_DEVICELOST);
    EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // The third Reset succeeds, and cooperative level and Present return to S_OK.
    ASSERT_EQ(device_->Reset(&params_), S_OK);
    EXPECT_EQ(device_->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

    // Reset puts the default states back and forgets lights and bindings.
    DWORD lighting = FALSE;
    ASSERT_EQ(device_->GetRenderState(D3DRS_LIGHTING, &lighting), S_OK);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    BOOL enabled = TRUE;
    // INVALIDCALL rather than FALSE: after Reset, index 1 is not a known light at all.
    EXPECT_EQ(device_->GetLightEnable(1, &enabled), D3DERR_INVALIDCALL);
    // bound is prefilled with the texture so a GetTexture that writes nothing fails the null
    // check.
    IDirect3DTexture9* bound = texture;
    ASSERT_EQ(device_->GetTexture(0, &bound), S_OK);
    EXPECT_EQ(bound, nullptr);

    // The picture comes back, with the texture as last written.
    Unlit();
    // Reset unbound the texture, so it is bound again for the draw.
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    Clear(D3DCOLOR_ARGB(255, 0, 0, 0));
    // With a white diffuse and stage 0 modulating, the 1 x 1 texture's single texel fills the
    // quad, so the centre shows (10, 220, 30), the colour written during the loss, and not the
    // original (200, 40, 10).
    Draw(Quad(0.5f, D3DCOLOR_ARGB(255, 255, 255, 255)), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {10, 220, 30}));
    texture->Release();
}

// Runs on SetUp's 64 x 64 device: values set through each Set call must come back unchanged from
// the matching Get.
TEST_F(GlDeviceTest, StatesReadBackAsSet) {
    ASSERT_EQ(device_->SetRenderState(D3DRS_FOGEND, 1), S_OK);  // stored though fog is not drawn
    ASSERT_EQ(device_->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP), S_OK);
    // Stage 1 keeps its own state, apart from stage 0.
    ASSERT_EQ(device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE), S_OK);
    DWORD value = 0;
    ASSERT_EQ(device_->GetRenderState(D3DRS_FOGEND, &value), S_OK);
    EXPECT_EQ(value, 1u);
    ASSERT_EQ(device_->GetSamplerState(0, D3DSAMP_ADDRESSU, &value), S_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_CLAMP));
    ASSERT_EQ(device_->GetTextureStageState(1, D3DTSS_COLOROP, &value), S_OK);
    EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));

    // Enabling a light index that was never set makes Direct3D's default
    // light: white, directional, pointing along +z.
    ASSERT_EQ(device_->LightEnable(7, TRUE), S_OK);
    // GetLight on index 7 must return the default light that LightEnable created.
    D3DLIGHT9 light{};
    ASSERT_EQ(device_->GetLight(7, &light), S_OK);
    EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_EQ(light.Direction.z, 1.0f);
    // At most eight lights shine at once, whatever their indices.
    for (DWORD index = 100; index < 107; ++index) ASSERT_EQ(device_->LightEnable(index, TRUE), S_OK);
    // Index 7 and indices 100 to 106 make eight enabled lights, so a ninth (200) is refused;
    // disabling 100 frees a slot and 200 is then accepted.
    EXPECT_EQ(device_->LightEnable(200, TRUE), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->LightEnable(100, FALSE), S_OK);
    EXPECT_EQ(device_->LightEnable(200, TRUE), S_OK);
}

// Runs on SetUp's 64 x 64 device with no FVF, stream or index buffer set.
TEST_F(GlDeviceTest, RefusesWhatItCannotDo) {
    IDirect3DTexture9* texture = nullptr;
    // A zero width is refused.
    EXPECT_EQ(device_->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    // R8G8B8 is not offered as a texture format, as CheckDeviceFormat also reports below.
    EXPECT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->CreateTexture(4, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);  // a 4 x 4 chain has 3 levels
    // Failed creations leave the out pointer null.
    EXPECT_EQ(texture, nullptr);

    // Levels 0 asks for the whole chain: 4 x 4, 2 x 2 and 1 x 1, so valid levels are 0 to 2 and
    // level 3 is refused.
    ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    // Right edge 5 passes the width of 4.
    RECT outside{2, 2, 5, 3};
    EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    // Unlocking a level that is not locked is refused.
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // 4 texels of 4 bytes each give a pitch of 16, with no row padding.
    EXPECT_EQ(locked.Pitch, 16);
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    texture->Release();

    IDirect3DVertexBuffer9* vb = nullptr;
    // A zero-length vertex buffer is refused.
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    void* data = nullptr;
    // Offset 60 plus 8 bytes reaches 68, past the 64-byte buffer.
    EXPECT_EQ(vb->Lock(60, 8, &data, 0), D3DERR_INVALIDCALL);
    // The failed Lock left nothing locked, so Unlock is refused.
    EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
    vb->Release();
    IDirect3DIndexBuffer9* ib = nullptr;
    // An index buffer needs an index format; a colour format is refused.
    EXPECT_EQ(device_->CreateIndexBuffer(64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr), D3DERR_INVALIDCALL);

    // Values cast in that the device does not accept as states, transforms or light types are
    // refused rather than stored.
    EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(3), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(3), 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(17), nullptr), D3DERR_INVALIDCALL);
    // One pixel wider than the 64-pixel back buffer.
    D3DVIEWPORT9 tooWide{0, 0, kSize + 1, kSize, 0, 1};
    EXPECT_EQ(device_->SetViewport(&tooWide), D3DERR_INVALIDCALL);
    D3DLIGHT9 badLight{};
    badLight.Type = static_cast<D3DLIGHTTYPE>(9);
    EXPECT_EQ(device_->SetLight(0, &badLight), D3DERR_INVALIDCALL);

    // Draws without what they need, or with formats the device lacks.
    Vertex vertices[3]{};
    // Nothing has been set yet: no FVF, no stream, no indices.
    EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetFVF(kVertexFvf), S_OK);
    // Null vertex data is refused.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, nullptr, sizeof(Vertex)), D3DERR_INVALIDCALL);
    // A stride of 8 is shorter than the 36-byte Vertex the FVF describes.
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 8), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(2), 1, vertices, sizeof(Vertex)),
              D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->SetFVF(0x00E), S_OK);  // blended positions
    EXPECT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, sizeof(Vertex)), D3DERR_INVALIDCALL);

    // EndScene without BeginScene, and a nested BeginScene, are both refused.
    EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->EndScene(), S_OK);
}

// An identical second draw must change only the draw count: no GL state, uniforms or texture data
// are sent again.
TEST_F(GlDeviceTest, ARepeatedDrawSendsNothingButTheDraw) {
    Unlit();
    auto quad = Quad(0.5f, D3DCOLOR_ARGB(255, 255, 255, 255));
    Clear(0);
    Draw(quad, kVertexFvf);
    // Counters are copied after the first draw, so its setup costs are left out of the comparison.
    platform::gl::Counters before = *platform::gl::CountersOf(device_);
    Draw(quad, kVertexFvf);
    platform::gl::Counters after = *platform::gl::CountersOf(device_);
    EXPECT_EQ(after.draws, before.draws + 1);
    EXPECT_EQ(after.stateChanges, before.stateChanges);
    EXPECT_EQ(after.uniformUploads, before.uniformUploads);
    EXPECT_EQ(after.textureUploads, before.textureUploads);

    // A new world matrix costs uniform uploads, no GL state.
    D3DMATRIX world{};
    // Halving the diagonal, _44 included, gives a different world matrix without touching any
    // other state.
    world._11 = world._22 = world._33 = world._44 = 0.5f;
    ASSERT_EQ(device_->SetTransform(D3DTS_WORLD, &world), S_OK);
    Draw(quad, kVertexFvf);
    platform::gl::Counters moved = *platform::gl::CountersOf(device_);
    EXPECT_GT(moved.uniformUploads, after.uniformUploads);
    EXPECT_EQ(moved.stateChanges, after.stateChanges);
}

TEST_F(GlDeviceTest, ATextureReachesGlOnceWhenADrawReadsIt) {
    Unlit();
    // counters is a reference, so each later read sees the device's live values; the baselines are
    // copied first.
    const platform::gl::Counters& counters = *platform::gl::CountersOf(device_);
    const std::uint64_t uploads = counters.textureUploads, bytes = counters.textureUploadBytes;
    // Creating and filling the texture goes through LockRect and UnlockRect only, so nothing
    // reaches GL yet.
    IDirect3DTexture9* texture = MakeTexture(4, 4, std::vector<D3DCOLOR>(16, 0xFF0000FF));
    ASSERT_NE(texture, nullptr);
    auto fill = [&](D3DCOLOR color) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (int i = 0; i < 16; ++i) static_cast<D3DCOLOR*>(locked.pBits)[i] = color;
        ASSERT_EQ(texture->UnlockRect(0), S_OK);
    };
    fill(0xFF00FF00);
    EXPECT_EQ(counters.textureUploads, uploads) << "nothing is sent before a draw reads it";

    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    Clear(0);
    Draw(Quad(0.5f, 0xFFFFFFFF), kVertexFvf);
    // The first draw that reads the texture uploads it once: 16 texels of 4 bytes give 64 bytes.
    EXPECT_TRUE(Near(Centre(), {0, 255, 0}));
    EXPECT_EQ(counters.textureUploads, uploads + 1);
    EXPECT_EQ(counters.textureUploadBytes, bytes + 64);
    // An unchanged texture is not uploaded again.
    Draw(Quad(0.5f, 0xFFFFFFFF), kVertexFvf);
    EXPECT_EQ(counters.textureUploads, uploads + 1);

    // Writing it again makes the next draw upload it once more.
    fill(0xFFFF0000);
    Draw(Quad(0.5f, 0xFFFFFFFF), kVertexFvf);
    EXPECT_TRUE(Near(Centre(), {255, 0, 0}));
    EXPECT_EQ(counters.textureUploads, uploads + 2);
    // The texture is unbound before its last Release.
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    texture->Release();
}

TEST_F(GlDeviceTest, AReleasedTexturesGlTextureServesTheNextOfItsSizeAndFormat) {
    Unlit();
    const platform::gl::Counters& counters = *platform::gl::CountersOf(device_);
    // Draws a texture made of one colour, releases it; the centre's colour.
    auto drawAndRelease = [&](UINT side, D3DCOLOR color) {
        // Each call makes a side x side texture of one colour, draws it over the viewport, reads
        // the centre, then unbinds and releases it.
        IDirect3DTexture9* texture = MakeTexture(side, side, std::vector<D3DCOLOR>(side * side, color));
        EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
        Clear(0);
        Draw(Quad(0.5f, 0xFFFFFFFF), kVertexFvf);
        const Rgb centre = Centre();
        EXPECT_EQ(device_->SetTexture(0, nullptr), S_OK);
        // MakeTexture returns null when creation fails.
        if (texture) texture->Release();
        return centre;
    };
    // The first 4 x 4 texture leaves a released GL texture behind; baselines are taken only after
    // it.
    drawAndRelease(4, 0xFFFF0000);
    std::uint64_t reuses = counters.textureReuses, uploads = counters.textureUploads;

    // The same size and format again: its contents go into the GL texture
    // of the one released.
    EXPECT_TRUE(Near(drawAndRelease(4, 0xFF0000FF), {0, 0, 255}));
    // Reuse replaces creating a GL texture, not uploading: reuses and uploads each rise by one.
    EXPECT_EQ(counters.textureReuses, reuses + 1);
    EXPECT_EQ(counters.textureUploads, uploads + 1);
    // Another size makes its own.
    EXPECT_TRUE(Near(drawAndRelease(8, 0xFF0000FF), {0, 0, 255}));
    // An 8 x 8 texture does not match the released 4 x 4 one, so reuses stay as they were.
    EXPECT_EQ(counters.textureReuses, reuses + 1);
}

TEST_F(GlDeviceTest, ResourcesOutliveTheirDevice) {
    IDirect3DTexture9* texture = MakeTexture(2, 2, std::vector<D3DCOLOR>(4, 0xFFFFFFFF));
    ASSERT_NE(texture, nullptr);
    // The texture stays bound while the device is released.
    ASSERT_EQ(device_->SetTexture(0, texture), S_OK);
    device_->Release();
    // Nulling device_ keeps TearDown from releasing it a second time.
    device_ = nullptr;
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // Zeroes the first 8 bytes of the lock, two texels' worth.
    std::memset(locked.pBits, 0, 8);
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    // A count of 0 shows nothing else still holds the texture once the device is gone.
    EXPECT_EQ(texture->Release(), 0u);
}

TEST_F(GlDeviceTest, ExtrasIgnoreOtherDevices) {
    // CountersOf, ReadBackBuffer and SimulateDeviceLoss take a null device without effect; the
    // last call passes by returning.
    EXPECT_EQ(platform::gl::CountersOf(nullptr), nullptr);
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_FALSE(platform::gl::ReadBackBuffer(nullptr, rgba, width, height));
    platform::gl::SimulateDeviceLoss(nullptr, 1);
}

// ---------------------------------------------------------- Direct3D object

TEST_F(GlDeviceTest, AdapterAnswersFromTheDisplay) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), S_OK);
    EXPECT_GT(mode.Width, 0u);
    EXPECT_GT(mode.Height, 0u);
    EXPECT_GT(mode.RefreshRate, 0u);
    // The desktop mode must be 32-bit X8R8G8B8 or 16-bit R5G6B5.
    EXPECT_TRUE(mode.Format == D3DFMT_X8R8G8B8 || mode.Format == D3DFMT_R5G6B5);

    // Every index below the count enumerates an X8R8G8B8 mode; the index equal to the count is
    // refused.
    UINT count = d3d_->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < count; ++i) {
        ASSERT_EQ(d3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &mode), S_OK);
        EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
        EXPECT_GT(mode.RefreshRate, 0u);
    }
    EXPECT_EQ(d3d_->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, count, &mode), D3DERR_INVALIDCALL);

    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), S_OK);
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE), S_OK);
    struct FormatCase {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        HRESULT expected;
    };
    // Usage, resource type and format, with the answer expected for each against an X8R8G8B8
    // adapter format.
    const FormatCase formats[] = {
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, S_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, S_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, S_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8, S_OK},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, D3DERR_NOTAVAILABLE},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_X8R8G8B8, D3DERR_NOTAVAILABLE},
    };
    for (const FormatCase& c : formats)
        EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format), c.expected)
            << "format " << c.format;

    D3DCAPS9 caps{};
    ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_NE(caps.VertexProcessingCaps, 0u);
    // Eight active lights, the limit StatesReadBackAsSet runs into.
    EXPECT_EQ(caps.MaxActiveLights, 8u);

    // Windowed, with neither a device window nor a focus window, creation is refused and the out
    // pointer stays null.
    D3DPRESENT_PARAMETERS noWindow{};
    noWindow.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &noWindow, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    // An SDK version of 31 yields no object, unlike D3D_SDK_VERSION in SetUp.
    EXPECT_EQ(platform::CreateGlDirect3D(31), nullptr);
}

}  // namespace
}  // namespace gltest
