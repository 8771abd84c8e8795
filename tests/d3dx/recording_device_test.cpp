// The recording backend: log lines, Direct3D 9 default states, resources and
// their references, scripted failures, and the sprite and font stand-ins.
#include <cstring>

#include "platform/device_limits.h"
#include "tests/d3dx/recording_fixture.h"

namespace {

using d3dx_test::RecordingDeviceTest;
using d3dx_test::WindowedParams;
using platform::recording::Direct3DScript;
using platform::recording::Format;
using platform::recording::RecordingDirect3D;
using platform::recording::RecordingFont;
using platform::recording::RecordingSprite;

// Drives the recording Direct3D 9 backend directly. RecordingDeviceTest supplies a device, its
// shared CallLog and Calls(), and the tests compare logged text lines, read-back states and
// resource lifetimes. ExpectDefaultStates pins the state that a fresh or reset device reports. The
// remaining tests cover argument formatting in the log, range checks, texture mip levels and
// locks, references held by bindings, index checks on draws, cued Present and Reset results, the
// scripted RecordingDirect3D, and the sprite and font objects that log under the names they were
// given. Refused calls are still logged, and several of the expected lists rely on that.
DWORD State(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEF;
    EXPECT_EQ(S_OK, device->GetRenderState(state, &value));
    return value;
}

// Each getter's output starts at a value that none of the expected states has, so a getter that
// writes nothing fails the comparison.
void ExpectDefaultStates(IDirect3DDevice9* device) {
    const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
        {D3DRS_ZENABLE, D3DZB_TRUE},        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_ZWRITEENABLE, TRUE},
        {D3DRS_ALPHATESTENABLE, FALSE},     {D3DRS_SRCBLEND, D3DBLEND_ONE},
        {D3DRS_DESTBLEND, D3DBLEND_ZERO},   {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
        {D3DRS_ALPHABLENDENABLE, FALSE},    {D3DRS_FOGENABLE, FALSE},
        {D3DRS_SPECULARENABLE, FALSE},      {D3DRS_FOGEND, 0x3F800000u},
        {D3DRS_LIGHTING, TRUE},             {D3DRS_AMBIENT, 0},
        {D3DRS_COLORVERTEX, TRUE},          {D3DRS_LOCALVIEWER, TRUE},
        {D3DRS_NORMALIZENORMALS, FALSE},    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
        {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2}, {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
        {D3DRS_COLORWRITEENABLE, 0xF},      {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    };
    for (const auto& [state, value] : renderStates) EXPECT_EQ(value, State(device, state)) << "render state " << state;

    const std::pair<D3DSAMPLERSTATETYPE, DWORD> samplerStates[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},   {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    };
    for (const auto& [type, value] : samplerStates) {
        DWORD got = 0xDEADBEEF;
        EXPECT_EQ(S_OK, device->GetSamplerState(0, type, &got));
        EXPECT_EQ(value, got) << "sampler state " << type;
    }
    const std::tuple<DWORD, D3DTEXTURESTAGESTATETYPE, DWORD> stageStates[] = {
        {0, D3DTSS_COLOROP, D3DTOP_MODULATE}, {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {0, D3DTSS_COLORARG2, D3DTA_CURRENT}, {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {1, D3DTSS_COLOROP, D3DTOP_DISABLE},
        {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
    };
    for (const auto& [stage, type, value] : stageStates) {
        DWORD got = 0xDEADBEEF;
        EXPECT_EQ(S_OK, device->GetTextureStageState(stage, type, &got));
        EXPECT_EQ(value, got) << "stage " << stage << " state " << type;
    }
    D3DMATRIX world;
    EXPECT_EQ(S_OK, device->GetTransform(D3DTS_WORLD, &world));
    EXPECT_EQ("[1 0 0 0; 0 1 0 0; 0 0 1 0; 0 0 0 1]", Format(world));
    D3DVIEWPORT9 viewport;
    EXPECT_EQ(S_OK, device->GetViewport(&viewport));
    EXPECT_EQ(640u, viewport.Width);
    EXPECT_EQ(480u, viewport.Height);
    EXPECT_EQ(1.0f, viewport.MaxZ);
    // The texture pointer starts non-null so that a null result proves GetTexture wrote it.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&viewport);
    EXPECT_EQ(S_OK, device->GetTexture(0, &texture));
    EXPECT_EQ(nullptr, texture);
    D3DLIGHT9 light;
    // A light that has never been set cannot be read back.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetLight(0, &light));
}

TEST_F(RecordingDeviceTest, StartsWithDirect3DDefaultStatesAndResetRestoresThem) {
    ExpectDefaultStates(device);

    IDirect3DTexture9* texture = nullptr;
    // Binds a texture and changes one state of every kind, so that Reset has to restore each of
    // them.
    ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    device->SetTexture(0, texture);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    D3DMATRIX moved{};
    moved._11 = moved._22 = moved._33 = moved._44 = 1.0f;
    moved._43 = 3.0f;
    device->SetTransform(D3DTS_WORLD, &moved);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    device->SetLight(0, &light);
    const D3DVIEWPORT9 small{10, 10, 100, 100, 0.0f, 1.0f};
    device->SetViewport(&small);

    D3DPRESENT_PARAMETERS params = WindowedParams();
    ASSERT_EQ(S_OK, device->Reset(&params));
    ExpectDefaultStates(device);
    texture->Release();
    // Reset dropped the device's reference, so the test's Release is the last one and destroys the
    // first texture.
    EXPECT_EQ("Destroy(tex#1)", Calls().back());  // the reset dropped the device's reference
}

TEST(RecordingDevice, DepthEnableFollowsTheAutomaticDepthBuffer) {
    auto log = std::make_shared<platform::recording::CallLog>();
    // With false, the device reports depth testing off and refuses to clear a depth buffer it does
    // not have.
    auto* device = new platform::recording::RecordingDevice(log, WindowedParams(false));
    EXPECT_EQ(DWORD{D3DZB_FALSE}, State(device, D3DRS_ZENABLE));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    device->Release();
}

TEST_F(RecordingDeviceTest, LogsCallsWithTheirArgumentsInOrder) {
    D3DMATRIX m{};
    m._11 = 0.1f;
    m._22 = -2.0f;
    m._33 = 1.0f;
    m._43 = 3.0f;
    m._44 = 1.0f;
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0.5f, -0.25f, 1};
    D3DMATERIAL9 material{};
    material.Diffuse = {1, 1, 1, 0};
    material.Emissive = {1, 0.5f, 0, 0};
    material.Power = 2.5f;
    const D3DVIEWPORT9 viewport{0, 0, 640, 480, 0.0f, 1.0f};

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
    device->BeginScene();
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTransform(D3DTS_WORLD, &m);
    device->SetViewport(&viewport);
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetMaterial(&material);
    device->SetTexture(0, nullptr);
    device->SetFVF(338);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);

    // Codes are Direct3D's: Clear flags 3 = TARGET | ZBUFFER, 137 = D3DRS_LIGHTING, sampler state
    // 5 = MAGFILTER with 2 = LINEAR, stage state 1 = COLOROP with 4 = MODULATE, 256 = D3DTS_WORLD,
    // and light type 3 = directional. Floats print with up to nine significant digits, so 0.1f
    // shows as 0.100000001.
    EXPECT_EQ((std::vector<std::string>{
                  "Clear(0, null, 3, 0xFF000000, 1, 0)",
                  "BeginScene()",
                  "SetRenderState(137, 0)",
                  "SetSamplerState(0, 5, 2)",
                  "SetTextureStageState(0, 1, 4)",
                  "SetTransform(256, [0.100000001 0 0 0; 0 -2 0 0; 0 0 1 0; 0 0 3 1])",
                  "SetViewport(0, 0, 640, 480, 0, 1)",
                  "SetLight(0, type=3 pos=(0, 0, 0) dir=(0.5, -0.25, 1) diffuse=(1, 1, 1, 0))",
                  "LightEnable(0, 1)",
                  "SetMaterial(diffuse=(1, 1, 1, 0) ambient=(0, 0, 0, 0) specular=(0, 0, 0, 0) "
                  "emissive=(1, 0.5, 0, 0) power=2.5)",
                  "SetTexture(0, null)",
                  "SetFVF(338)",
                  "EndScene()",
                  "Present(null, null, null, null)",
              }),
              Calls());
    // Only keeps the lines whose call name is listed; From returns everything from the first line
    // with that name, and returns nothing when no such line exists.
    EXPECT_EQ((std::vector<std::string>{"BeginScene()", "EndScene()"}), log->Only({"BeginScene", "EndScene"}));
    EXPECT_EQ((std::vector<std::string>{"EndScene()", "Present(null, null, null, null)"}), log->From("EndScene"));
    EXPECT_TRUE(log->From("Reset").empty());
}

TEST_F(RecordingDeviceTest, StatesReadBackAsSetAndOutOfRangeOnesAreRefused) {
    device->SetRenderState(D3DRS_AMBIENT, 0x00203040);
    EXPECT_EQ(0x00203040u, State(device, D3DRS_AMBIENT));
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    light.Range = 7.0f;
    // Setting a light does not enable it.
    device->SetLight(3, &light);
    D3DLIGHT9 back{};
    ASSERT_EQ(S_OK, device->GetLight(3, &back));
    EXPECT_EQ(7.0f, back.Range);
    BOOL enabled = TRUE;
    EXPECT_EQ(S_OK, device->GetLightEnable(3, &enabled));
    EXPECT_EQ(FALSE, enabled);
    // Enabling a light never set gives it the default white directional light.
    device->LightEnable(5, TRUE);
    ASSERT_EQ(S_OK, device->GetLight(5, &back));
    EXPECT_EQ(D3DLIGHT_DIRECTIONAL, back.Type);
    EXPECT_EQ(1.0f, back.Direction.z);
    // As many lights shine at once as the devices' table says, whatever
    // their indices; one more is refused and stays dark, as on the GL device.
    for (DWORD index = 100; index < 100 + platform::kDeviceLimits.maxActiveLights - 1; ++index)
        ASSERT_EQ(S_OK, device->LightEnable(index, TRUE));
    // The loop enabled maxActiveLights - 1 lights, and light 5 makes the total full; with a limit
    // of 8, lights 100 to 106 and 5 fill it, so re-enabling 5 is accepted but 200 is one too many.
    EXPECT_EQ(S_OK, device->LightEnable(5, TRUE));  // already on
    EXPECT_EQ(D3DERR_INVALIDCALL, device->LightEnable(200, TRUE));
    // The refused enable created no light 200, so querying it fails.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetLightEnable(200, &enabled));  // never made
    ASSERT_EQ(S_OK, device->LightEnable(100, FALSE));
    // Disabling light 100 frees a slot for 200.
    EXPECT_EQ(S_OK, device->LightEnable(200, TRUE));

    DWORD value;
    // State 300 is beyond the render states and sampler 16 beyond the samplers; stage 1 is refused
    // even for null, as are light type 0, a viewport reaching 600 + 100 past the 640-wide target,
    // and EndScene without BeginScene.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderState(D3DRENDERSTATETYPE(300), 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetSamplerState(16, D3DSAMP_MINFILTER, &value));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetTexture(1, nullptr));
    light.Type = D3DLIGHTTYPE(0);
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetLight(0, &light));
    const D3DVIEWPORT9 outside{600, 0, 100, 480, 0.0f, 1.0f};
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetViewport(&outside));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->EndScene());
}

TEST_F(RecordingDeviceTest, TexturesKeepEveryLevelAndRefuseWhatARealDeviceRefuses) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(S_OK, device->CreateTexture(256, 64, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    // 22 is D3DFMT_X8R8G8B8 and pool 1 is managed; 0 levels asks for the full chain.
    EXPECT_EQ("CreateTexture(256, 64, 0, 0, 22, 1) -> tex#1", Calls().back());
    // 256 halves eight times down to 1, giving 9 levels; the height of 64 stays at 1 from level 6
    // on.
    ASSERT_EQ(9u, texture->GetLevelCount());
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, texture->GetLevelDesc(8, &desc));
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->GetLevelDesc(9, &desc));

    D3DLOCKED_RECT locked;
    ASSERT_EQ(S_OK, texture->LockRect(1, &locked, nullptr, 0));
    // Level 1 is 128×32 with 4-byte texels, so a row is 512 bytes.
    EXPECT_EQ(512, locked.Pitch);
    // A row of 512 bytes holds 128 texels, so index 128 * 2 + 3 is x 3, y 2.
    static_cast<std::uint32_t*>(locked.pBits)[128 * 2 + 3] = 0xCAFEF00D;  // x 3, y 2
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->LockRect(1, &locked, nullptr, 0));  // already locked
    ASSERT_EQ(S_OK, texture->UnlockRect(1));
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->UnlockRect(1));
    const RECT part{3, 2, 4, 3};
    // Locking the one-texel rectangle {3, 2, 4, 3} points pBits at texel (3, 2), so the value
    // written earlier must have been kept between locks.
    ASSERT_EQ(S_OK, texture->LockRect(1, &locked, &part, D3DLOCK_READONLY));
    EXPECT_EQ(0xCAFEF00Du, *static_cast<std::uint32_t*>(locked.pBits));
    texture->UnlockRect(1);
    const RECT outside{0, 0, 129, 1};
    // right = 129 is past the level's width of 128.
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->LockRect(1, &locked, &outside, 0));
    texture->Release();

    // Refused: zero width, zero height, 4 levels on a 4×4 texture (4, 2 and 1 are all it has), the
    // R8G8B8 and UNKNOWN formats, and a width of 16384.
    const std::tuple<UINT, UINT, UINT, D3DFORMAT> refused[] = {
        {0, 4, 1, D3DFMT_A8R8G8B8}, {4, 0, 1, D3DFMT_A8R8G8B8}, {4, 4, 4, D3DFMT_A8R8G8B8},  // 3 levels at most
        {4, 4, 1, D3DFMT_R8G8B8},   {4, 4, 1, D3DFMT_UNKNOWN},  {16384, 4, 1, D3DFMT_A8R8G8B8},
    };
    for (const auto& [width, height, levels, format] : refused) {
        // The output starts non-null each time so the test sees the refusal set it to null.
        texture = reinterpret_cast<IDirect3DTexture9*>(&desc);
        EXPECT_EQ(D3DERR_INVALIDCALL,
                  device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
        EXPECT_EQ(nullptr, texture);
        // A refused create still logs a line, ending in " -> null" (8 characters).
        EXPECT_EQ(" -> null", Calls().back().substr(Calls().back().size() - 8));
    }
    EXPECT_EQ(0, device->LiveTextures());
}

TEST_F(RecordingDeviceTest, BoundResourcesStayAliveUntilUnbound) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    device->CreateVertexBuffer(72, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    // Names are the resource kind and its creation count.
    EXPECT_EQ("tex#1", device->NameOf(texture));
    EXPECT_EQ("vb#1", device->NameOf(vb));
    device->SetTexture(0, texture);
    device->SetStreamSource(0, vb, 0, 12);
    device->SetIndices(ib);
    texture->Release();
    vb->Release();
    ib->Release();
    // Each binding holds its own reference, so the test's releases destroy nothing.
    EXPECT_TRUE(log->Only({"Destroy"}).empty());
    EXPECT_EQ(1, device->LiveTextures());
    EXPECT_EQ(texture, device->BoundTexture());

    IDirect3DTexture9* got = nullptr;
    device->GetTexture(0, &got);
    EXPECT_EQ(texture, got);
    got->Release();  // GetTexture added a reference
    EXPECT_TRUE(log->Only({"Destroy"}).empty());

    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0, 0);
    device->SetIndices(nullptr);
    // The last references go in unbinding order, and each resource is destroyed as its binding is
    // cleared.
    EXPECT_EQ((std::vector<std::string>{"Destroy(tex#1)", "Destroy(vb#1)", "Destroy(ib#1)"}), log->Only({"Destroy"}));
    EXPECT_EQ(0, device->LiveTextures());
}

TEST(RecordingDevice, ResourcesOutliveTheirDevice) {
    auto log = std::make_shared<platform::recording::CallLog>();
    auto* device = new platform::recording::RecordingDevice(log, WindowedParams());
    IDirect3DTexture9* kept = nullptr;
    IDirect3DTexture9* bound = nullptr;
    device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept, nullptr);
    device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bound, nullptr);
    device->SetTexture(0, bound);
    bound->Release();
    // The unbound texture keeps its own reference, so it outlives the device and can still be
    // locked.
    device->Release();  // drops its reference on the bound texture
    EXPECT_EQ("Destroy(tex#2)", log->calls.back());
    D3DLOCKED_RECT locked;
    EXPECT_EQ(S_OK, kept->LockRect(0, &locked, nullptr, 0));
    kept->UnlockRect(0);
    kept->Release();
    EXPECT_EQ("Destroy(tex#1)", log->calls.back());
}

TEST_F(RecordingDeviceTest, IndexedDrawsAreCheckedAgainstTheBoundBuffers) {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Four 12-byte XYZ vertices and six 16-bit indices make a quad of two triangles.
    device->CreateVertexBuffer(4 * 12, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vb, nullptr);
    device->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr);
    void* data = nullptr;
    ib->Lock(0, 0, &data, 0);
    const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));  // nothing bound
    device->SetStreamSource(0, vb, 0, 12);
    device->SetIndices(ib);
    EXPECT_EQ(S_OK, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2));
    EXPECT_EQ("DrawIndexedPrimitive(4, 0, 0, 4, 0, 2)", Calls().back());
    // NumVertices 3 covers indices 0 to 2, but the list uses 3; base 1 turns index 3 into vertex 4
    // of a 4-vertex buffer; start 3 plus 6 indices needs 9 of the 6 there are.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 2));  // index 3 outside
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2));  // past the buffer
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2));  // past the indices

    const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // 5 is D3DPT_TRIANGLESTRIP. The device keeps a byte copy of the user vertices and afterwards
    // has no stream source or indices bound.
    EXPECT_EQ(S_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 12));
    EXPECT_EQ("DrawPrimitiveUP(5, 2, data, 12)", Calls().back());
    EXPECT_EQ(0, std::memcmp(quad, device->LastUpVertices().data(), sizeof quad));
    EXPECT_EQ(sizeof quad, device->LastUpVertices().size());
    EXPECT_EQ(nullptr, device->BoundVertexBuffer());
    EXPECT_EQ(nullptr, device->BoundIndexBuffer());
    vb->Release();
    ib->Release();
}

TEST_F(RecordingDeviceTest, PresentAndResetTakeTheirResultsFromTheCues) {
    // Each cue list gives one result per call in order; once it is used up, calls succeed.
    device->presentResults = {D3DERR_DEVICELOST};
    device->resetResults = {D3DERR_DEVICELOST, E_FAIL};
    EXPECT_EQ(D3DERR_DEVICELOST, device->Present(nullptr, nullptr, nullptr, nullptr));
    // After a lost Present the device reports DEVICENOTRESET, and it reports S_OK again only after
    // a successful Reset.
    EXPECT_EQ(D3DERR_DEVICENOTRESET, device->TestCooperativeLevel());
    EXPECT_EQ(S_OK, device->Present(nullptr, nullptr, nullptr, nullptr));

    D3DPRESENT_PARAMETERS params = WindowedParams();
    params.BackBufferWidth = params.BackBufferHeight = 0;
    EXPECT_EQ(D3DERR_DEVICELOST, device->Reset(&params));
    EXPECT_EQ(E_FAIL, device->Reset(&params));
    // Captured before the successful Reset fills in the size, so the log must show the arguments
    // as they were passed.
    const D3DPRESENT_PARAMETERS asked = params;
    EXPECT_EQ(S_OK, device->Reset(&params));
    EXPECT_EQ(S_OK, device->TestCooperativeLevel());
    EXPECT_EQ(640u, params.BackBufferWidth);  // windowed size 0 keeps the back buffer size
    EXPECT_EQ("Reset(" + Format(asked) + ")", Calls().at(Calls().size() - 2));
    // Every Reset attempt is logged, the two failures included.
    EXPECT_EQ(3u, log->Only({"Reset"}).size());
}

TEST(RecordingDirect3D, AnswersByItsScript) {
    auto log = std::make_shared<platform::recording::CallLog>();
    Direct3DScript script;
    script.checkDeviceFormat = D3DERR_NOTAVAILABLE;
    auto* d3d = new RecordingDirect3D(log, script);

    // The device reports three modes; mode 1 is 800 wide, index 3 is past the end, and the current
    // display mode is 1024 wide.
    EXPECT_EQ(3u, d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8));
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(S_OK, d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 1, &mode));
    EXPECT_EQ(800u, mode.Width);
    EXPECT_EQ(D3DERR_INVALIDCALL, d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, 3, &mode));
    ASSERT_EQ(S_OK, d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));
    EXPECT_EQ(1024u, mode.Width);
    EXPECT_EQ(S_OK, d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE));
    EXPECT_EQ(D3DERR_NOTAVAILABLE,
              d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                     D3DFMT_D16));
    D3DCAPS9 caps{};
    ASSERT_EQ(S_OK, d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    // The caps report the same light limit as the device table that the device itself enforces.
    EXPECT_EQ(1u, caps.VertexProcessingCaps);
    EXPECT_EQ(platform::kDeviceLimits.maxActiveLights, caps.MaxActiveLights);

    D3DPRESENT_PARAMETERS params = WindowedParams();
    params.BackBufferWidth = params.BackBufferHeight = 0;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(S_OK, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                      &device));
    EXPECT_EQ(640u, params.BackBufferWidth);  // the window's client size
    EXPECT_EQ(480u, params.BackBufferHeight);
    // GetAdapterModeCount, GetAdapterDisplayMode and GetDeviceCaps leave no line. The codes are 22
    // = X8R8G8B8, usage 2 = depth-stencil, resource type 1 = surface, 80 = D16 and 64 = hardware
    // vertex processing, and the logged parameters keep the zero size that was passed.
    EXPECT_EQ((std::vector<std::string>{
                  "EnumAdapterModes(0, 22, 1)",
                  "EnumAdapterModes(0, 22, 3)",
                  "CheckDeviceType(0, 1, 22, 22, 1)",
                  "CheckDeviceFormat(0, 1, 22, 2, 1, 80)",
                  "CreateDevice(0, 1, null, 64, (0x0 fmt=22 count=1 ms=0/0 swap=1 window=null windowed=1 depth=1/80 "
                  "flags=0 refresh=0 interval=0))",
              }),
              log->calls);
    device->Release();
    d3d->Release();
}

TEST(RecordingDirect3D, ScriptedFailuresReachTheCaller) {
    auto log = std::make_shared<platform::recording::CallLog>();
    Direct3DScript script;
    script.createDevice = D3DERR_NOTAVAILABLE;
    script.getAdapterDisplayMode = E_FAIL;
    script.getDeviceCaps = E_FAIL;
    auto* d3d = new RecordingDirect3D(log, script);
    D3DDISPLAYMODE mode;
    EXPECT_EQ(E_FAIL, d3d->GetAdapterDisplayMode(0, &mode));
    D3DCAPS9 caps;
    EXPECT_EQ(E_FAIL, d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
    D3DPRESENT_PARAMETERS params = WindowedParams();
    // device starts non-null so the test sees the scripted failure set it to null.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&params);
    EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &device));
    EXPECT_EQ(nullptr, device);
    d3d->Release();
}

TEST(RecordingText, SpriteAndFontLogUnderTheirNames) {
    auto log = std::make_shared<platform::recording::CallLog>();
    auto* sprite = new RecordingSprite(log, "sprite1");
    auto* font = new RecordingFont(log, "font1", 7, 16);
    D3DXMATRIX transform;
    ASSERT_EQ(S_OK, sprite->GetTransform(&transform));
    EXPECT_EQ("[1 0 0 0; 0 1 0 0; 0 0 1 0; 0 0 0 1]", Format(transform));
    transform._41 = 10.0f;

    // 16 is D3DXSPRITE_ALPHABLEND, and a second Begin before End is refused.
    EXPECT_EQ(S_OK, sprite->Begin(D3DXSPRITE_ALPHABLEND));
    EXPECT_EQ(D3DERR_INVALIDCALL, sprite->Begin(0));
    sprite->SetTransform(&transform);
    RECT rect{10, 20, 0, 0};
    // DT_CALCRECT only measures: two lines of height 16 return 32, and right becomes left plus the
    // longest line, 7 characters × 7 pixels.
    EXPECT_EQ(32, font->DrawTextA(sprite, "FPS: 60\nab", -1, &rect, DT_CALCRECT, 0xFFFFFFFF));
    EXPECT_EQ(10 + 7 * 7, rect.right);
    EXPECT_EQ(20 + 32, rect.bottom);
    // A count of 3 draws only "FPS", one line high.
    EXPECT_EQ(16, font->DrawTextA(nullptr, "FPS: 60", 3, nullptr, DT_LEFT, 0xFF00FF00));
    EXPECT_EQ(16, font->DrawTextA(nullptr, "ab", 10, nullptr, DT_LEFT, 0xFF00FF00));  // stops at the end
    EXPECT_EQ(S_OK, sprite->End());
    EXPECT_EQ(D3DERR_INVALIDCALL, sprite->End());
    font->OnLostDevice();
    sprite->OnResetDevice();
    font->Release();
    sprite->Release();

    // DT_LEFT logs as 0 and DT_CALCRECT as 1024; the string is logged with its newline as it
    // stands, and the refused Begin and End appear like the accepted ones.
    EXPECT_EQ((std::vector<std::string>{
                  "sprite1.Begin(16)",
                  "sprite1.Begin(0)",
                  "sprite1.SetTransform([1 0 0 0; 0 1 0 0; 0 0 1 0; 10 0 0 1])",
                  "font1.DrawTextA(sprite1, \"FPS: 60\nab\", -1, 1024, 0xFFFFFFFF)",
                  "font1.DrawTextA(null, \"FPS\", 3, 0, 0xFF00FF00)",
                  "font1.DrawTextA(null, \"ab\", 10, 0, 0xFF00FF00)",
                  "sprite1.End()",
                  "sprite1.End()",
                  "font1.OnLostDevice()",
                  "sprite1.OnResetDevice()",
                  "Destroy(font1)",
                  "Destroy(sprite1)",
              }),
              log->calls);
    EXPECT_EQ((std::vector<std::string>{"sprite1.End()", "sprite1.End()"}), log->Only({"sprite1.End"}));
}

}  // namespace
