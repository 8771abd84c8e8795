// The commands a program of its own needs beyond the demo's: aiming and
// zooming cameras, scaling and orienting objects, colours, fonts, and
// removing objects, whose handles then name nothing.
#include <cmath>
#include <cstring>
#include <set>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using platform::recording::Format;
using ObjectCommandsTest = EngineTest;

D3DXVECTOR3 Transformed(const D3DXMATRIX& m, float x, float y, float z) {
    const D3DXVECTOR3 v(x, y, z);
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &v, &m);
    return out;
}

TEST_F(ObjectCommandsTest, ACameraIsMovedAimedAndZoomedOnlyIntoAView) {
    OpenTheDisplay();
    const ObjectHandle first = AddCamera();
    const ObjectHandle second = AddCamera();  // the active one
    const Camera* active = reinterpret_cast<const Camera*>(second);
    log->Clear();

    ASSERT_EQ(SetCameraPosition(second, 0, 0, -5), 1);
    ASSERT_EQ(SetCameraLookAt(second, 0, 0, 3), 1);
    // The origin is 5 ahead of the eye; the look-at point straight ahead.
    EXPECT_NEAR(Transformed(active->view, 0, 0, 0).z, 5.0f, 1e-5f);
    EXPECT_NEAR(Transformed(active->view, 0, 0, 3).x, 0.0f, 1e-5f);
    ASSERT_EQ(SetCameraFieldOfView(second, 90), 1);
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, float(90 * 0.017453), 1.3333334f, 1.0f, 1000.0f);
    EXPECT_EQ(log->Only({"SetTransform"}),
              (std::vector<std::string>{"SetTransform(2, " + Format(active->view) + ")",
                                        "SetTransform(2, " + Format(active->view) + ")",
                                        "SetTransform(3, " + Format(projection) + ")"}));

    // An inactive camera changes its record, not the device.
    log->Clear();
    ASSERT_EQ(SetCameraPosition(first, 1, 2, 3), 1);
    EXPECT_EQ(reinterpret_cast<const Camera*>(first)->eye.y, 2.0f);
    EXPECT_TRUE(log->calls.empty());

    // No view: looking at itself, straight up or down, or an angle of no
    // width or a half turn. Nothing changes.
    const D3DXMATRIX view = active->view;
    const D3DXVECTOR3 eye = active->eye;
    EXPECT_EQ(SetCameraPosition(second, 0, 0, 3), 0);
    EXPECT_EQ(SetCameraLookAt(second, 0, 7, -5), 0);
    EXPECT_EQ(SetCameraPosition(second, 0, -4, 3), 0);
    for (float degrees : {0.0f, 180.0f, -10.0f, NAN}) EXPECT_EQ(SetCameraFieldOfView(second, degrees), 0) << degrees;
    EXPECT_EQ(std::memcmp(&active->view, &view, sizeof view), 0);
    EXPECT_EQ(active->eye.z, eye.z);
    EXPECT_EQ(active->fovDegrees, 90.0f);
    EXPECT_TRUE(log->calls.empty());

    // Meshes and lights are no cameras.
    EXPECT_EQ(SetCameraPosition(AddCubeMesh(), 0, 0, -1), 0);
    EXPECT_EQ(SetCameraFieldOfView(AddLight(1), 60), 0);
}

TEST_F(ObjectCommandsTest, ScaleAndRotationRebuildTheWorldAroundThePosition) {
    OpenTheDisplay();
    const ObjectHandle handle = AddCubeMesh();
    const Mesh* cube = reinterpret_cast<const Mesh*>(handle);
    SetObjectPosition(handle, 1, 2, 3);
    EngineState.FrameSeconds = 1.0f;
    TurnObject(handle, 0.5f, 0.5f, 0.5f);  // 30 degrees about each axis

    ASSERT_EQ(SetObjectRotation(handle, 90, 0, 0), 1);
    ASSERT_EQ(SetObjectScale(handle, 2, 1, 1), 1);
    // The turns are forgotten: a yaw of 90 maps +x to -z, scaled by 2 first.
    const D3DXVECTOR3 x = Transformed(cube->world, 1, 0, 0);
    EXPECT_NEAR(x.x, 1.0f, 1e-4f);
    EXPECT_NEAR(x.z, 3.0f - 2.0f, 1e-4f);
    EXPECT_NEAR(Transformed(cube->world, 0, 1, 0).y, 3.0f, 1e-5f);
    EXPECT_EQ(cube->turn.x, 0.0f);

    // Turns go on from the rotation: another 90 degrees of yaw maps +x to -x.
    TurnObject(handle, 1.5f, 0, 0);
    EXPECT_NEAR(Transformed(cube->world, 1, 0, 0).x, 1.0f - 2.0f, 1e-3f);

    // A light aims by yaw and pitch; a light has no scale.
    const ObjectHandle light = AddLight(LightDirectional);
    TurnObject(light, 0.5f, 0.5f, 0);
    ASSERT_EQ(SetObjectRotation(light, 0, 90, 45), 1);
    EXPECT_NEAR(reinterpret_cast<const Light*>(light)->light.Direction.y, 1.0f, 1e-6f);
    EXPECT_EQ(SetObjectScale(light, 2, 2, 2), 0);
    EXPECT_EQ(SetObjectRotation(AddCamera(), 1, 2, 3), 0);
}

TEST_F(ObjectCommandsTest, ColoursReachTheLightTheMeshAndTheClear) {
    OpenTheDisplay();
    const ObjectHandle light = AddLight(LightPoint);
    log->Clear();
    ASSERT_EQ(SetLightColor(light, 0xFFFF8000), 1);
    const D3DLIGHT9& l = reinterpret_cast<const Light*>(light)->light;
    EXPECT_EQ(Format(l.Diffuse), Format(D3DCOLORVALUE{1.0f, 128 / 255.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Format(l.Specular), Format(l.Diffuse));
    EXPECT_EQ(Format(l.Ambient), Format(D3DCOLORVALUE{0.1f, 128 / 255.0f * 0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"SetLight(1, " + Format(l) + ")"}));

    const ObjectHandle handle = AddCubeMesh();
    const Mesh* cube = reinterpret_cast<const Mesh*>(handle);
    ASSERT_EQ(SetMeshColor(handle, 0x80336699), 1);
    EXPECT_EQ(Format(cube->material.Diffuse), Format(D3DCOLORVALUE{0.2f, 0.4f, 0.6f, 128 / 255.0f}));
    EXPECT_EQ(Format(cube->material.Ambient), Format(cube->material.Diffuse));
    // The vertices carry the colour: the pass lights with the vertex colour.
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(cube->mesh->GetVertexBuffer(&buffer), S_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), S_OK);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(static_cast<const CubeVertex*>(data)[i].diffuse, 0x80336699u) << i;
    buffer->Unlock();
    buffer->Release();

    ASSERT_EQ(SetClearColor(0xFF102030), 1);
    log->Clear();
    RenderFrame();
    EXPECT_EQ(log->calls.front(), "Clear(0, null, 3, 0xFF102030, 1, 0)");
    EXPECT_EQ(log->Only({"SetMaterial"}), (std::vector<std::string>{"SetMaterial(" + Format(cube->material) + ")"}));

    EXPECT_EQ(SetLightColor(handle, 0), 0);
    EXPECT_EQ(SetMeshColor(light, 0), 0);
}

// After RemoveObject a handle names nothing: every command given it returns
// 0, and no object added later gets it.
TEST_F(ObjectCommandsTest, ARemovedObjectsHandleNamesNothing) {
    OpenTheDisplay();
    const ObjectHandle mesh = AddCubeMesh(), light = AddLight(1), camera = AddCamera(), texture = AddTexture(4, 4);
    const ObjectHandle keptMesh = AddCubeMesh(), keptTexture = AddTexture(4, 4);
    for (ObjectHandle removed : {mesh, light, camera, texture}) ASSERT_EQ(RemoveObject(removed), 1);

    std::set<ObjectHandle> later;
    for (int i = 0; i < 20; ++i)
        later.insert({AddCubeMesh(), AddLight(1), AddCamera(), AddTexture(4, 4)});
    for (ObjectHandle removed : {mesh, light, camera, texture}) {
        EXPECT_EQ(later.count(removed), 0u);
        EXPECT_EQ(RemoveObject(removed), 0);
        EXPECT_EQ(SetObjectPosition(removed, 1, 1, 1), 0);
        EXPECT_EQ(TurnObject(removed, 1, 1, 1), 0);
        EXPECT_EQ(SetObjectScale(removed, 2, 2, 2), 0);
        EXPECT_EQ(SetObjectRotation(removed, 1, 1, 1), 0);
        EXPECT_EQ(SetMeshColor(removed, 0), 0);
        EXPECT_EQ(SetLightColor(removed, 0), 0);
        EXPECT_EQ(SetCameraPosition(removed, 0, 0, -1), 0);
        EXPECT_EQ(SetCameraLookAt(removed, 0, 1, 5), 0);
        EXPECT_EQ(SetCameraFieldOfView(removed, 30), 0);
        EXPECT_EQ(SetMeshTexture(removed, keptTexture), 0);
        EXPECT_EQ(SetMeshTexture(keptMesh, removed), 0);
        EXPECT_EQ(ShowVideoFrame(nullptr, removed, 0), 0);
        EXPECT_EQ(QueueText(0, 0, "x", removed, 0xFFFFFFFF, 0, 0), 1);  // a wrong font: the last one draws
    }
    EXPECT_EQ(RemoveObject(HandleOf(EngineState.FontList->Current())), 0);  // fonts stay
}

TEST_F(ObjectCommandsTest, RemovingReleasesWhatTheObjectHolds) {
    OpenTheDisplay();
    // A mesh: its geometry goes and nothing draws it.
    const ObjectHandle mesh = AddCubeMesh();
    log->Clear();
    RemoveObject(mesh);
    EXPECT_EQ(log->Only({"Destroy"}).size(), 2u);  // its vertex and index buffers
    log->Clear();
    RenderFrame();
    EXPECT_TRUE(log->Only({"DrawIndexedPrimitive"}).empty());

    // A light is switched off, and its index goes to the next light.
    const ObjectHandle a = AddLight(1), b = AddLight(1), c = AddLight(1);
    log->Clear();
    RemoveObject(b);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"LightEnable(2, 0)"}));
    EXPECT_EQ(reinterpret_cast<const Light*>(AddLight(1))->index, 2);
    EXPECT_EQ(reinterpret_cast<const Light*>(AddLight(1))->index, 4);
    EXPECT_EQ(reinterpret_cast<const Light*>(a)->index + reinterpret_cast<const Light*>(c)->index, 4);

    // The active camera: the newest of the others takes over; after the last
    // one the device has the transforms of no camera.
    const ObjectHandle older = AddCamera(), newer = AddCamera();
    SetCameraPosition(older, 0, 0, -2);
    log->Clear();
    RemoveObject(newer);
    const Camera* left = reinterpret_cast<const Camera*>(older);
    EXPECT_EQ(left->active, 1);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"SetTransform(3, " + Format(left->projection) + ")",
                                                    "SetTransform(2, " + Format(left->view) + ")"}));
    log->Clear();
    RemoveObject(older);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"SetTransform(3, " + Format(identity) + ")",
                                                    "SetTransform(2, " + Format(identity) + ")"}));

    // A texture comes off every mesh that shows it and is destroyed; the
    // meshes then draw without one.
    const ObjectHandle texture = AddTexture(4, 4);
    const ObjectHandle one = AddCubeMesh(), two = AddCubeMesh();
    SetMeshTexture(one, texture);
    SetMeshTexture(two, texture);
    const std::string name = Device().NameOf(reinterpret_cast<const Texture*>(texture)->texture);
    log->Clear();
    RemoveObject(texture);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Destroy(" + name + ")"}));
    for (ObjectHandle m : {one, two}) EXPECT_EQ(reinterpret_cast<const Mesh*>(m)->layers.Current()->texture, 0u);
    log->Clear();
    RenderFrame();
    EXPECT_EQ(log->Only({"DrawIndexedPrimitive"}).size(), 2u);
    for (const std::string& call : log->Only({"SetTexture"})) EXPECT_EQ(call, "SetTexture(0, null)");
}

TEST_F(ObjectCommandsTest, AFontIsAddedBehindTheCurrentOne) {
    OpenTheDisplay();
    const ObjectHandle serif = AddFont("DejaVu Serif", 32, 700, 1);
    ASSERT_NE(serif, 0u);
    const Font* font = reinterpret_cast<const Font*>(serif);
    EXPECT_EQ(font->description.Height, 32);
    EXPECT_EQ(font->description.Weight, 700u);
    EXPECT_EQ(font->description.Italic, TRUE);
    EXPECT_STREQ(font->description.FaceName, "DejaVu Serif");
    ObjectList<Font>& fonts = *EngineState.FontList;
    EXPECT_EQ(fonts.Count(), 2);
    EXPECT_EQ(fonts.CursorIndex(), 0);  // the default font stays current

    ASSERT_EQ(QueueText(0, 0, "big", serif, 0xFFFFFFFF, 0, 0), 1);
    ASSERT_EQ(QueueText(0, 0, "small"), 0);
    EXPECT_EQ(EngineState.TextItemList->SeekIndex(0)->font, serif);
    EXPECT_EQ(EngineState.TextItemList->SeekIndex(1)->font, HandleOf(fonts.SeekIndex(0)));

    EXPECT_EQ(AddFont("DejaVu Sans", 0, 400, 0), 0u);
    EXPECT_NE(AddFont(nullptr, 12, 400, 0), 0u);  // the default face
    EXPECT_EQ(fonts.Count(), 3);
}

}  // namespace
}  // namespace enginetest
