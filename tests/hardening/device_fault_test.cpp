// The demo's passes on a device whose Present fails for a while: the loop
// goes on, draws nothing while the device is lost, pauses 100 ms per reset
// attempt, and the first frame after recovery is a whole one; when the
// window is gone as well, the loop ends.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo.h"
#include "platform/window.h"
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using platform::recording::Format;

std::string NameOf(const std::string& call) { return call.substr(0, call.find('(')); }

// What a frame draws, by call name: resources made and destroyed (the video
// frame's texture) vary from pass to pass, so they are left out.
std::vector<std::string> DrawingCalls(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    for (const std::string& call : calls) {
        const std::string name = NameOf(call);
        if (name != "CreateTexture" && name != "Destroy") names.push_back(name);
    }
    return names;
}

bool IsDrawing(const std::string& call) {
    const std::string name = NameOf(call);
    return name == "Clear" || name == "BeginScene" || name == "EndScene" || name == "DrawIndexedPrimitive" ||
           name == "DrawPrimitiveUP" || name.find(".Draw") != std::string::npos;
}

// The device state a whole frame relies on.
struct FrameState {
    D3DMATRIX view{}, projection{};
    D3DLIGHT9 light{};
    BOOL lightOn = FALSE;
    D3DVIEWPORT9 viewport{};
};

FrameState ReadState(RecordingDevice& device, DWORD light) {
    FrameState s;
    device.GetTransform(D3DTS_VIEW, &s.view);
    device.GetTransform(D3DTS_PROJECTION, &s.projection);
    device.GetLight(light, &s.light);
    device.GetLightEnable(light, &s.lightOn);
    device.GetViewport(&s.viewport);
    return s;
}

class DeviceFaultTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/device-fault-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        work = pattern;
        old = fs::current_path();
        fs::current_path(work);
        std::string reason;
        ASSERT_TRUE(OpenDemoDisplay(&reason)) << reason;
        StartDemo(demo);
    }
    void TearDown() override {
        EndDemo(demo);
        fs::current_path(old);
        fs::remove_all(work);
        EngineTest::TearDown();
    }

    Demo demo{};
    fs::path work, old;
};

TEST_F(DeviceFaultTest, FiftyFailedPresentsThenAWholeFrame) {
    ASSERT_NE(demo.clip.stream, nullptr) << "the AVI module or the clip is missing";
    const auto* clipTexture = reinterpret_cast<const Texture*>(demo.clip.texture);
    const DWORD lightIndex = DWORD(reinterpret_cast<const Light*>(demo.scene.light)->index);

    // A pass on a working device: what a whole frame calls, and the state.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(DemoPass(demo));
    log->Clear();
    ASSERT_TRUE(DemoPass(demo));
    const std::vector<std::string> whole = DrawingCalls(log->calls);
    const FrameState before = ReadState(Device(), lightIndex);
    const int liveBefore = Device().LiveTextures();
    ASSERT_NE(std::count(whole.begin(), whole.end(), "DrawIndexedPrimitive"), 0);  // the cube
    ASSERT_NE(std::count(whole.begin(), whole.end(), "DrawPrimitiveUP"), 0);       // the text

    Device().presentResults.assign(50, D3DERR_DEVICELOST);
    Device().resetResults.assign(49, D3DERR_DEVICELOST);  // the 50th attempt works
    FakeTime::sleeps.clear();
    for (int pass = 1; pass <= 50; ++pass) {
        log->Clear();
        ASSERT_TRUE(DemoPass(demo)) << "pass " << pass;
        // The first failed Present comes after a drawn frame; from then on
        // nothing is drawn until a reset works.
        if (pass > 1) {
            for (const std::string& call : log->calls) {
                EXPECT_FALSE(IsDrawing(call)) << "pass " << pass << ": " << call;
            }
        }
        EXPECT_EQ(std::count_if(log->calls.begin(), log->calls.end(),
                                [](const std::string& c) { return NameOf(c) == "Reset"; }),
                  1)
            << "pass " << pass;
        EXPECT_EQ(EngineState.DeviceLost != S_OK, pass < 50) << "pass " << pass;
    }
    EXPECT_EQ(FakeTime::sleeps, std::vector<DWORD>(50, 100));

    // The first pass after recovery: camera, light, the current video frame
    // and the text, the same calls as a frame before the loss.
    log->Clear();
    ASSERT_TRUE(DemoPass(demo));
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
    EXPECT_EQ(DrawingCalls(log->calls), whole);
    const FrameState after = ReadState(Device(), lightIndex);
    EXPECT_EQ(Format(after.view), Format(before.view));
    EXPECT_EQ(Format(after.projection), Format(before.projection));
    EXPECT_EQ(Format(after.light), Format(before.light));
    EXPECT_TRUE(after.lightOn);
    EXPECT_EQ(after.viewport.Width, 640u);
    EXPECT_EQ(after.viewport.Height, 480u);
    const std::string frameTexture = Device().NameOf(clipTexture->texture);
    EXPECT_NE(std::find(log->calls.begin(), log->calls.end(), "SetTexture(0, " + frameTexture + ")"), log->calls.end())
        << "the cube is not drawn with the current video frame " << frameTexture;
    // Every frame texture made while the device was lost has been released.
    EXPECT_EQ(Device().LiveTextures(), liveBefore);
}

// Present keeps failing and the window is gone: no reset can bring it back,
// so the loop ends (and the program with it, in order) instead of trying
// for ever with nothing on the screen.
TEST_F(DeviceFaultTest, APresentThatFailsForGoodWithTheWindowGoneEndsTheLoop) {
    Device().presentResults.assign(100, D3DERR_DEVICELOST);
    Device().resetResults.assign(100, D3DERR_DEVICELOST);
    for (int pass = 1; pass <= 3; ++pass) ASSERT_TRUE(DemoPass(demo)) << "pass " << pass;  // lost, window there
    EXPECT_STREQ(DisplayFailureText(), "");

    DestroyWindow(EngineState.DisplayWindow);
    int passes = 1;
    while (DemoPass(demo) && passes < 10) ++passes;
    EXPECT_LE(passes, 2);
    EXPECT_STRNE(DisplayFailureText(), "");
    ShutdownWindows();  // the window library starts afresh for the next test
}

}  // namespace
}  // namespace enginetest
