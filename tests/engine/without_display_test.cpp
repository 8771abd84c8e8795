// Every command before OpenDisplay, after a failed one and after
// CloseDisplay: its "nothing done" result, and the engine as it was. Then
// CloseDisplay itself: what it releases, and that a display opens again.
#include <functional>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

// What a command could change: the lists and their records, the timing, the
// frame rate, the flags, and the calls the device (or the Direct3D object)
// was given.
struct Snapshot {
    int meshes, textures, cameras, lights, fonts, texts;
    float frameSeconds, fpsElapsed;
    std::int64_t lastPresent;
    int fpsCount, framesPerSecond;
    HRESULT deviceLost;
    D3DCOLOR clearColor;
    StatusCode lastStatus;
    const void* device;
    std::size_t calls;
    bool operator==(const Snapshot&) const = default;
};

template <class T>
int CountOf(const std::unique_ptr<ObjectList<T>>& list) {
    return list ? list->Count() : -1;
}

Snapshot Take(const CallLog& log) {
    const EngineRecord& e = EngineState;
    return {CountOf(e.MeshList),  CountOf(e.TextureList), CountOf(e.CameraList), CountOf(e.LightList),
            CountOf(e.FontList),  CountOf(e.TextItemList), e.FrameSeconds,        e.FpsElapsed,
            e.LastPresentTime,    e.FpsCount,              e.FramesPerSecond,     e.DeviceLost,
            e.ClearColor,         e.LastStatus,            e.Device,              log.calls.size()};
}

// A handle that names nothing; never a record's address.
constexpr ObjectHandle kNoObject = 0x12340;

struct Command {
    const char* name;
    std::function<long long()> call;
};

// Every command a program calls with a display, each of whose "nothing done"
// result is 0. The stream commands and the texts for a person need no
// display and are not here.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"SetDisplayTitle", [] { return SetDisplayTitle("title"); }},
        {"CheckDisplay", [] { return CheckDisplay(); }},
        {"SetClearColor", [] { return SetClearColor(0xFF102030); }},
        {"RenderFrame", [] { return RenderFrame(); }},
        {"PresentFrame", [] { return PresentFrame(); }},
        {"GetFramesPerSecond", [] { return GetFramesPerSecond(); }},
        {"IsKeyDown(-1)", [] { return IsKeyDown(-1); }},
        {"IsKeyDown(Escape)", [] { return IsKeyDown(DIK_ESCAPE); }},
        {"AddCamera", [] { return static_cast<long long>(AddCamera()); }},
        {"SetCameraPosition", [] { return SetCameraPosition(kNoObject, 0, 0, -1); }},
        {"SetCameraLookAt", [] { return SetCameraLookAt(kNoObject, 0, 0, 5); }},
        {"SetCameraFieldOfView", [] { return SetCameraFieldOfView(kNoObject, 60); }},
        {"AddLight", [] { return static_cast<long long>(AddLight(LightPoint)); }},
        {"SetLightColor", [] { return SetLightColor(kNoObject, 0xFFFF0000); }},
        {"AddCubeMesh", [] { return static_cast<long long>(AddCubeMesh()); }},
        {"SetMeshColor", [] { return SetMeshColor(kNoObject, 0xFFFF0000); }},
        {"SetMeshTexture", [] { return SetMeshTexture(kNoObject, 0); }},
        {"SetObjectPosition", [] { return SetObjectPosition(kNoObject, 1, 2, 3); }},
        {"TurnObject", [] { return TurnObject(kNoObject, 1, 1, 1); }},
        {"SetObjectScale", [] { return SetObjectScale(kNoObject, 2, 2, 2); }},
        {"SetObjectRotation", [] { return SetObjectRotation(kNoObject, 10, 20, 30); }},
        {"RemoveObject", [] { return RemoveObject(kNoObject); }},
        {"AddTexture", [] { return static_cast<long long>(AddTexture(8, 8)); }},
        {"AddTextureFromFile", [] { return static_cast<long long>(AddTextureFromFile("picture.png")); }},
        {"AddFont", [] { return static_cast<long long>(AddFont("DejaVu Sans", 20, 400, 0)); }},
        {"QueueText", [] { return QueueText(10, 10, "text"); }},
        {"QueueText (full)", [] { return QueueText(10, 10, "text", 0, 0xFFFFFFFF, AlignCentre, 30); }},
        {"ShowVideoFrame", [] { return ShowVideoFrame(nullptr, kNoObject, 0); }},
    };
    return commands;
}

using WithoutDisplayTest = EngineTest;

void ExpectNothingDone(const CallLog& log, const char* when) {
    for (const Command& command : Commands()) {
        const Snapshot before = Take(log);
        EXPECT_EQ(command.call(), 0) << command.name << " " << when;
        EXPECT_TRUE(Take(log) == before) << command.name << " changed the engine " << when;
    }
}

TEST_F(WithoutDisplayTest, EveryCommandBeforeOpenDisplayDoesNothing) {
    ExpectNothingDone(*log, "before OpenDisplay");
    EXPECT_EQ(PollDisplayEvent(), 0);
    EXPECT_EQ(CloseDisplay(), 0);
    EXPECT_EQ(EngineState.MeshList, nullptr);  // no start-up either
}

TEST_F(WithoutDisplayTest, EveryCommandAfterAFailedOpenDisplayDoesNothing) {
    struct Failure {
        const char* name;
        void (*arrange)(Direct3DScript&);
        StatusCode status;
    };
    const Failure failures[] = {
        {"before the window (no back buffer format)", [](Direct3DScript& s) { s.checkDeviceType = E_FAIL; },
         StatusBackBufferFormat},
        {"after the window (no device)", [](Direct3DScript& s) { s.createDevice = D3DERR_NOTAVAILABLE; },
         StatusNoDirect3D},
    };
    for (const Failure& failure : failures) {
        ResetEngine();
        Direct3DScript s;
        failure.arrange(s);
        log = platform::recording::Install(s);
        ASSERT_EQ(OpenDisplay(640, 480, 0, DisplaySizeable), failure.status) << failure.name;
        ExpectNothingDone(*log, failure.name);
    }
}

// Everything the engine made is released, in an order the device can take
// (what was made on it first), and a display opens again.
TEST_F(WithoutDisplayTest, CloseDisplayReleasesEverythingAndADisplayOpensAgain) {
    OpenTheDisplay();
    AddCamera();
    AddLight(LightDirectional);
    const ObjectHandle cube = AddCubeMesh();
    const ObjectHandle texture = AddTexture(16, 16);
    SetMeshTexture(cube, texture);
    RemoveObject(AddCubeMesh());
    ASSERT_NE(AddFont("DejaVu Serif", 24, 700, 1), 0u);
    QueueText(1, 1, "left in the queue");
    log->Clear();

    EXPECT_EQ(CloseDisplay(), 1);
    int created = 0, destroyed = 0;
    for (const std::string& call : log->calls) {
        created += call.find(" -> tex#") != std::string::npos || call.find(" -> vb#") != std::string::npos;
        destroyed += call.rfind("Destroy(", 0) == 0;
    }
    // Everything made before the log was cleared goes too: the cube's
    // buffers, the texture and the fonts' glyph textures.
    EXPECT_GE(destroyed - created, 4) << ::testing::PrintToString(log->calls);
    EXPECT_EQ(EngineState.Device, nullptr);
    EXPECT_EQ(EngineState.Direct3D, nullptr);
    EXPECT_EQ(EngineState.DisplayWindow, nullptr);
    EXPECT_EQ(EngineState.Keyboard, nullptr);
    EXPECT_EQ(EngineState.MeshList, nullptr);
    ExpectNothingDone(*log, "after CloseDisplay");
    EXPECT_EQ(CloseDisplay(), 0);

    ASSERT_EQ(OpenDisplay(640, 480, 0, DisplaySizeable), StatusOk);
    EXPECT_NE(AddCubeMesh(), 0u);
    EXPECT_EQ(EngineState.FontList->Count(), 1);
}

TEST_F(WithoutDisplayTest, CloseDisplayAfterAFailedOneLetsTheNextOpen) {
    Direct3DScript s;
    s.createDevice = D3DERR_NOTAVAILABLE;
    log = platform::recording::Install(s);
    ASSERT_EQ(OpenDisplay(640, 480, 0, DisplaySizeable), StatusNoDirect3D);
    ASSERT_EQ(OpenDisplay(640, 480, 0, DisplaySizeable), StatusWindowExists);  // the failed window stays noted

    EXPECT_EQ(CloseDisplay(), 0);  // no display was open, but what was left is gone
    EXPECT_EQ(EngineState.DisplayWindow, nullptr);
    log = platform::recording::Install(script);
    EXPECT_EQ(OpenDisplay(640, 480, 0, DisplaySizeable), StatusOk);
}

}  // namespace
}  // namespace enginetest
