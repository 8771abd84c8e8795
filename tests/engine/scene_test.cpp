/*
 * Checks the scene objects the engine creates: the camera and its transforms, lights and how they
 * are aimed, the cube mesh and its vertex data, turning and placing objects by handle, textures,
 * and the mesh layer table. Each test opens the display, creates objects through the engine calls,
 * casts the returned handles to their records and compares fields, device state or logged calls.
 * Turns scale with EngineState.FrameSeconds, which starts at 0.016 and is set directly where a
 * test needs exact angles. Two tests take the device limits and go one past them, in texture size
 * and in light count.
 */
#include <cmath>
#include <cstring>

#include "platform/device_limits.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using platform::recording::Format;
using SceneTest = EngineTest;

// Builds the projection the engine is expected to set, with near 1 and far 1000, so the logged
// matrix can be compared as a string.
D3DXMATRIX Perspective(float fov, float aspect) {
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, fov, aspect, 1.0f, 1000.0f);
    return m;
}

TEST_F(SceneTest, CameraLooksAlongZWithTheViewportAspect) {
    OpenTheDisplay();
    const ObjectHandle first = AddCamera();
    const Camera* camera = reinterpret_cast<const Camera*>(first);
    EXPECT_EQ(camera->kind, 4);
    EXPECT_EQ(camera->active, 1);
    // 640 / 480 as a 32-bit float, and 45 degrees with the engine's factor.
    const float aspect = 1.3333334f, fov = 0.785385f;
    // Opening a camera sends the projection first, then the view.
    EXPECT_EQ(log->Only({"SetTransform"}),
              (std::vector<std::string>{"SetTransform(3, " + Format(Perspective(fov, aspect)) + ")",
                                        "SetTransform(2, " + Format(camera->view) + ")"}));
    // The view looks along +z from the origin: _33 is 1 and there is no z offset.
    EXPECT_EQ(camera->view._33, 1.0f);
    EXPECT_EQ(camera->view._43, 0.0f);
    EXPECT_EQ(EngineState.Viewport.Width, 640u);

    const ObjectHandle second = AddCamera();
    // A new camera makes itself the only active one, so the first drops to 0.
    EXPECT_EQ(camera->active, 0);
    EXPECT_EQ(EngineState.CameraList->Count(), 2);
    EXPECT_EQ(EngineState.CameraList->CursorIndex(), 1);  // appended
    EXPECT_EQ(reinterpret_cast<const Camera*>(second)->active, 1);
    // Cameras are not moved or turned.
    EXPECT_EQ(SetObjectPosition(first, 1, 2, 3), 0);
    EXPECT_EQ(TurnObject(second, 1, 1, 1), 0);
}

TEST_F(SceneTest, LightsAreWhiteAndIndexedFromOne) {
    OpenTheDisplay();
    struct Case {
        int type;
        D3DLIGHTTYPE expected;
    };
    // Types 0, 1 and -5 all give a directional light; 2 gives a point light and 3 a spot.
    const Case cases[] = {{1, D3DLIGHT_DIRECTIONAL}, {0, D3DLIGHT_DIRECTIONAL}, {-5, D3DLIGHT_DIRECTIONAL},
                          {2, D3DLIGHT_POINT},       {3, D3DLIGHT_SPOT}};
    int index = 0;
    for (const Case& c : cases) {
        const Light* light = reinterpret_cast<const Light*>(AddLight(c.type));
        EXPECT_EQ(light->light.Type, c.expected) << c.type;
        // Each new light takes the next index, counting from 1.
        EXPECT_EQ(light->index, ++index);
        EXPECT_EQ(light->kind, 5);
    }
    const Light* first = EngineState.LightList->SeekIndex(0);
    // The first light's default direction has x and z each equal to 1/sqrt(3), about 0.577.
    const float d = 1.0f / std::sqrt(3.0f);
    EXPECT_NEAR(first->light.Direction.x, d, 1e-6f);
    EXPECT_NEAR(first->light.Direction.z, d, 1e-6f);
    EXPECT_EQ(first->light.Range, 1000.0f);
    EXPECT_EQ(first->light.Ambient.r, 0.1f);
    // Creating a light sends SetLight and then enables the light under the same index.
    EXPECT_EQ(log->Only({"SetLight", "LightEnable"})[0], "SetLight(1, " + Format(first->light) + ")");
    EXPECT_EQ(log->Only({"SetLight", "LightEnable"})[1], "LightEnable(1, 1)");
}

TEST_F(SceneTest, TurningALightAimsItByTheAccumulatedAngles) {
    OpenTheDisplay();
    const ObjectHandle handle = AddLight(1);
    const Light* light = reinterpret_cast<const Light*>(handle);
    EngineState.FrameSeconds = 0.016f;
    ASSERT_EQ(TurnObject(handle, 0.1f, 0.1f, 0.1f), 1);
    // A small first turn points it almost exactly along +z.
    EXPECT_NEAR(light->light.Direction.z, 1.0f, 1e-3f);
    // Angles grow by rate times FrameSeconds times 60, in degrees: 0.1 * 0.016 * 60 = 0.096.
    EXPECT_NEAR(light->turnYaw, 0.096f, 1e-6f);

    // 90 degrees of pitch: straight up, whatever the yaw.
    EngineState.FrameSeconds = 1.0f;
    // With FrameSeconds at 1, a rate r adds 60 * r, so (90 - pitch) / 60 brings the accumulated
    // pitch to exactly 90.
    TurnObject(handle, 0.0f, (90.0f - light->turnPitch) / 60.0f, 0.0f);
    EXPECT_NEAR(light->turnPitch, 90.0f, 1e-4f);
    EXPECT_NEAR(light->light.Direction.y, 1.0f, 1e-6f);
    EXPECT_NEAR(light->light.Direction.x, 0.0f, 1e-3f);

    log->Clear();
    // Moving a light updates its position, resends it with exactly one SetLight, and returns 1.
    EXPECT_EQ(SetObjectPosition(handle, 1, 2, 3), 1);
    EXPECT_EQ(light->light.Position.y, 2.0f);
    EXPECT_EQ(log->Only({"SetLight"}), (std::vector<std::string>{"SetLight(1, " + Format(light->light) + ")"}));
}

TEST_F(SceneTest, TheCubeIsAUnitBoxWithWhiteVerticesAndTheTextureTable) {
    OpenTheDisplay();
    const ObjectHandle handle = AddCubeMesh();
    const Mesh* cube = reinterpret_cast<const Mesh*>(handle);
    EXPECT_EQ(cube->kind, 1);
    // The box spans -0.5 to 0.5 on each axis.
    for (float v : {cube->boundsMin.x, cube->boundsMin.y, cube->boundsMin.z}) EXPECT_EQ(v, -0.5f);
    for (float v : {cube->boundsMax.x, cube->boundsMax.y, cube->boundsMax.z}) EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(cube->layers.Count(), 1);
    // A new mesh has one layer with no texture bound.
    EXPECT_EQ(cube->layers.Current()->texture, 0u);
    EXPECT_EQ(cube->world._11, 1.0f);
    EXPECT_EQ(cube->scale.y, 1.0f);
    ASSERT_NE(cube->mesh, nullptr);
    EXPECT_EQ(cube->mesh->GetFVF(), 338u);
    ASSERT_EQ(cube->mesh->GetNumVertices(), 24u);

    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(cube->mesh->GetVertexBuffer(&buffer), S_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    // The buffer is read through the CubeVertex layout: each of the 24 vertices has the white
    // diffuse value, takes its uv from CubeTexCoords and has a normal of unit length.
    const auto* vertices = static_cast<const CubeVertex*>(data);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(vertices[i].diffuse, 0x00FFFFFFu) << i;
        EXPECT_EQ(vertices[i].u, CubeTexCoords[i][0]) << i;
        EXPECT_EQ(vertices[i].v, CubeTexCoords[i][1]) << i;
        const float length = std::sqrt(vertices[i].nx * vertices[i].nx + vertices[i].ny * vertices[i].ny +
                                       vertices[i].nz * vertices[i].nz);
        EXPECT_NEAR(length, 1.0f, 1e-5f) << i;
    }
    // Both the lock and the buffer reference taken by GetVertexBuffer are given back.
    buffer->Unlock();
    buffer->Release();

    // ComputeMeshBounds refuses handle 0 and a handle to a record that is not a mesh, here a Font.
    EXPECT_EQ(ComputeMeshBounds(0), 0);
    EXPECT_EQ(ComputeMeshBounds(HandleOf(EngineState.FontList->Current())), 0);
}

TEST_F(SceneTest, TurnsScaleWithTheFrameTimeAndKeepThePosition) {
    OpenTheDisplay();
    const ObjectHandle handle = AddCubeMesh();
    const Mesh* cube = reinterpret_cast<const Mesh*>(handle);
    ASSERT_EQ(SetObjectPosition(handle, 0.0f, 0.0f, 3.0f), 1);

    EXPECT_EQ(EngineState.FrameSeconds, 0.016f);
    ASSERT_EQ(TurnObject(handle, 0.1f, 0.1f, 0.1f), 1);
    // 0.1 * 0.016 * 60 = 0.096 on each axis, the same rule as for lights.
    EXPECT_NEAR(cube->turn.x, 0.096f, 1e-7f);
    EXPECT_NEAR(cube->turn.z, 0.096f, 1e-7f);
    // A thousand turns change only the rotation part: the translation row stays at the set
    // position (0, 0, 3), with _44 at 1.
    for (int i = 0; i < 1000; ++i) TurnObject(handle, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(cube->world._41, 0.0f);
    EXPECT_EQ(cube->world._42, 0.0f);
    EXPECT_EQ(cube->world._43, 3.0f);
    EXPECT_EQ(cube->world._44, 1.0f);

    // A new position keeps the orientation.
    const D3DXMATRIX before = cube->world;
    SetObjectPosition(handle, 1.0f, 2.0f, 5.0f);
    // The first 12 floats are the three rotation and scale rows of the world matrix; a new
    // position rewrites only the fourth row.
    EXPECT_EQ(std::memcmp(&cube->world, &before, 12 * sizeof(float)), 0);
    EXPECT_EQ(cube->world._42, 2.0f);

    // No time, no turn.
    const D3DXVECTOR3 turned = cube->turn;
    // Zero and negative frame times both refuse the turn with 0 and leave the angles as they were.
    for (float seconds : {0.0f, -0.5f}) {
        EngineState.FrameSeconds = seconds;
        EXPECT_EQ(TurnObject(handle, 1, 1, 1), 0);
        EXPECT_EQ(cube->turn.x, turned.x);
    }
    EngineState.FrameSeconds = 0.016f;
    // Handle 0, a texture and a camera are all refused by both calls.
    for (ObjectHandle wrong : {ObjectHandle(0), AddTexture(4, 4), AddCamera()}) {
        EXPECT_EQ(TurnObject(wrong, 1, 1, 1), 0);
        EXPECT_EQ(SetObjectPosition(wrong, 1, 1, 1), 0);
    }
}

TEST_F(SceneTest, AYawOfNinetyDegreesMapsXToMinusZ) {
    OpenTheDisplay();
    const ObjectHandle handle = AddCubeMesh();
    const Mesh* cube = reinterpret_cast<const Mesh*>(handle);
    EngineState.FrameSeconds = 1.0f;
    // 1.5 * 1.0 * 60 = 90.
    TurnObject(handle, 1.5f, 0.0f, 0.0f);  // 90 degrees in one step
    const D3DXVECTOR3 x(1, 0, 0);
    D3DXVECTOR3 out;
    // This world has no translation, so transforming the x unit vector gives the turned axis
    // directly.
    D3DXVec3TransformCoord(&out, &x, &cube->world);
    EXPECT_NEAR(out.x, 0.0f, 1e-4f);
    EXPECT_NEAR(out.z, -1.0f, 1e-4f);
}

TEST_F(SceneTest, TexturesTakeTheSizeTheDeviceReports) {
    OpenTheDisplay();
    // A 0 x 0 request still gives a 1 x 1 texture: the record takes the size the device reports,
    // not the size requested.
    const Texture* t = reinterpret_cast<const Texture*>(AddTexture(0, 0));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 1);
    EXPECT_EQ(t->height, 1);
    EXPECT_EQ(t->format, D3DFMT_A8R8G8B8);
    // The default material has an emissive green of 1, a diffuse alpha of 0 and a power of 0.
    EXPECT_EQ(t->material.Emissive.g, 1.0f);
    EXPECT_EQ(t->material.Diffuse.a, 0.0f);
    EXPECT_EQ(t->material.Power, 0.0f);
    EXPECT_EQ(log->Only({"CreateTexture"}).size(), 1u);
    EXPECT_EQ(t->texture->GetLevelCount(), 1u);
}

// A texture the device refuses (wider than its limit): no record is left,
// the status says so, and the list's cursor is back on the record before
// the refused one, unset when there was none.
TEST_F(SceneTest, ARefusedTextureLeavesNoRecordAndSaysSo) {
    OpenTheDisplay();
    const int tooWide = int(platform::kDeviceLimits.maxTextureSide) + 1;
    ObjectList<Texture>& list = *EngineState.TextureList;
    EXPECT_EQ(AddTexture(tooWide, 4), 0u);
    EXPECT_EQ(EngineState.LastStatus, StatusTextureRefused);
    EXPECT_EQ(list.Count(), 0);
    // With no earlier record the cursor is unset, so Current returns null.
    EXPECT_EQ(list.Current(), nullptr);

    const ObjectHandle first = AddTexture(4, 4), second = AddTexture(4, 4);
    // The status is reset first, so the check below shows that this refusal set it again.
    EngineState.LastStatus = StatusOk;
    EXPECT_EQ(AddTexture(4, tooWide), 0u);
    EXPECT_EQ(EngineState.LastStatus, StatusTextureRefused);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(HandleOf(list.Current()), second);

    list.SeekIndex(0);  // a new record would go between the two
    EXPECT_EQ(AddTexture(tooWide, tooWide), 0u);
    EXPECT_EQ(HandleOf(list.Current()), first);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(HandleOf(list.SeekIndex(1)), second);
}

// The devices light at most so many lights at once: one more light is made
// and set but stays dark, also after a lost device's reset brings every
// light back.
TEST_F(SceneTest, ALightBeyondTheDevicesLimitStaysDarkAlsoAfterRecovery) {
    OpenTheDisplay();
    const DWORD most = platform::kDeviceLimits.maxActiveLights;
    // All most + 1 lights are created, including the one past the limit.
    for (DWORD i = 0; i <= most; ++i) ASSERT_NE(AddLight(1), 0u);
    auto lit = [&] {
        std::vector<BOOL> on;
        for (DWORD index = 1; index <= most + 1; ++index) {
            // -1 is neither TRUE nor FALSE, so a light the device gave no answer for shows up as a
            // mismatch.
            BOOL enabled = -1;
            EXPECT_EQ(Device().GetLightEnable(index, &enabled), S_OK) << index;
            on.push_back(enabled);
        }
        return on;
    };
    std::vector<BOOL> expected(most, TRUE);
    expected.push_back(FALSE);
    EXPECT_EQ(lit(), expected);
    Device().presentResults = {D3DERR_DEVICELOST};
    // The lost present runs a full recovery within PresentFrame, and the light past the limit must
    // still be dark after all lights are set again.
    PresentFrame();
    ASSERT_EQ(EngineState.DeviceLost, S_OK);  // recovered
    EXPECT_EQ(log->Only({"Reset"}).size(), 1u);
    EXPECT_EQ(lit(), expected);
}

// The layer table: binds, clears and positions out of range.
TEST_F(SceneTest, LayerBindsAndClears) {
    OpenTheDisplay();
    const ObjectHandle cube = AddCubeMesh();
    Mesh* mesh = reinterpret_cast<Mesh*>(cube);
    const ObjectHandle a = AddTexture(2, 2), b = AddTexture(2, 2), c = AddTexture(2, 2);
    auto layers = [&] {
        std::vector<ObjectHandle> v;
        // The walk saves the cursor, walks from the start and seeks back, so inspecting the table
        // leaves the cursor where the engine put it.
        const int keep = mesh->layers.CursorIndex();
        mesh->layers.Rewind();
        for (MeshLayer* l = mesh->layers.Advance(); l; l = mesh->layers.Advance()) v.push_back(l->texture);
        mesh->layers.SeekIndex(keep);
        return v;
    };

    EXPECT_EQ(SetMeshTexture(cube, a), 1);
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{a}));
    EXPECT_EQ(SetMeshLayerTexture(cube, b, 2), 0);  // cannot skip a layer
    EXPECT_EQ(SetMeshLayerTexture(cube, b, 1), 1);  // one past the last: appended
    EXPECT_EQ(SetMeshLayerTexture(cube, c, 2), 1);
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{a, b, c}));
    EXPECT_EQ(SetMeshLayerTexture(cube, c, 0), 1);  // an earlier layer: unchanged
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{a, b, c}));
    // Positions -1 and 11 are refused whether or not the mesh and texture handles are valid.
    for (int bad : {-1, 11}) {
        EXPECT_EQ(SetMeshLayerTexture(cube, a, bad), 0);
        EXPECT_EQ(SetMeshLayerTexture(0, 0, bad), 0);
    }
    EXPECT_EQ(SetMeshTexture(cube, HandleOf(mesh)), 0);  // not a texture
    EXPECT_EQ(SetMeshTexture(a, b), 0);                   // not a mesh

    // Clearing layer 1 of three: layer 2 moves down, the cursor on layer 0,
    // and a bind to position 2 still appends.
    EXPECT_EQ(SetMeshLayerTexture(cube, 0, 1), 1);
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{a, c}));
    EXPECT_EQ(mesh->layers.CursorIndex(), 0);
    EXPECT_EQ(SetMeshLayerTexture(cube, b, 2), 1);
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{a, c, b}));

    EXPECT_EQ(SetMeshLayerTexture(cube, 0, 5), 1);  // nothing to clear
    EXPECT_EQ(layers().size(), 3u);
    SetMeshLayerTexture(cube, 0, 0);
    SetMeshLayerTexture(cube, 0, 0);
    SetMeshLayerTexture(cube, 0, 0);  // the last layer stays, empty
    EXPECT_EQ(layers(), (std::vector<ObjectHandle>{0}));
    // SetMeshTexture refuses mesh handle 0.
    EXPECT_EQ(SetMeshTexture(0, 0), 0);
}

}  // namespace
}  // namespace enginetest
