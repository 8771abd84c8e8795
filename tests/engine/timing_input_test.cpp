/*
 * Checks the frame-rate counter, the frame timing and lost-device recovery driven by PresentFrame,
 * and the keyboard reads behind IsKeyDown and OpenInputDevice. Time comes from FakeTime: its now
 * is advanced by hand and its sleeps records each sleep. Input comes from the fixture's fake
 * devices, which count reads and can be set to fail at a chosen step.
 */
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using TimingTest = EngineTest;
using InputTest = EngineTest;

TEST_F(TimingTest, FrameRateWindowsCloseJustPastHalfASecond) {
    OpenTheDisplay();
    EngineState.FrameSeconds = 0.125f;
    // Four calls at 0.125 add up to exactly 0.5, which is not past half a second, so each call
    // returns 0.
    for (int call = 1; call <= 4; ++call) EXPECT_EQ(GetFramesPerSecond(), 0) << call;
    EXPECT_EQ(EngineState.FpsElapsed, 0.5f);  // exactly 0.5 does not close
    // The fifth call reaches 0.625 and closes the window. Five calls give 10 here, and 30 calls at
    // 1/60 give 60 below, twice the calls counted in both cases.
    EXPECT_EQ(GetFramesPerSecond(), 10);
    EXPECT_EQ(EngineState.FpsElapsed, 0.0f);
    EXPECT_EQ(EngineState.FpsCount, 0);
    EXPECT_EQ(GetFramesPerSecond(), 10);  // the figure holds between windows

    // ResetEngine clears the counter state, so the second run starts a fresh window.
    ResetEngine();
    OpenTheDisplay();
    EngineState.FrameSeconds = 1.0f / 60.0f;
    for (int call = 1; call < 30; ++call) ASSERT_EQ(GetFramesPerSecond(), 0) << call;
    EXPECT_EQ(GetFramesPerSecond(), 60);
}

TEST_F(TimingTest, PresentMeasuresTheTimeBetweenPresents) {
    OpenTheDisplay();
    EXPECT_EQ(EngineState.FrameSeconds, 0.016f);  // until the first present
    // FakeTime counts in steps of 100 ns: 5,000,000 steps are 0.5 s and 166,667 steps are about
    // 0.0166667 s.
    FakeTime::now += 5'000'000;  // half a second since start-up
    EXPECT_EQ(PresentFrame(), 0);
    EXPECT_EQ(EngineState.FrameSeconds, 0.5f);
    FakeTime::now += 166'667;
    PresentFrame();
    EXPECT_NEAR(EngineState.FrameSeconds, 0.0166667f, 1e-6f);
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
    EXPECT_EQ(log->Only({"Present"}).size(), 2u);
    EXPECT_EQ(input->mouse.reads, 2);  // read every frame
    EXPECT_EQ(input->joystick.reads, 0);  // none attached
}

TEST_F(TimingTest, AFailingPresentStartsOneRecoveryPerFrame) {
    OpenTheDisplay();
    // The first PresentFrame sleeps 100 and its reset fails, so the device stays marked lost. The
    // second PresentFrame sleeps and resets again, and this reset succeeds.
    Device().presentResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    Device().resetResults = {D3DERR_DEVICELOST};
    PresentFrame();
    EXPECT_EQ(EngineState.DeviceLost, D3DERR_DEVICELOST);  // the failed reset's result
    EXPECT_EQ(FakeTime::sleeps, (std::vector<DWORD>{100}));
    PresentFrame();
    EXPECT_EQ(EngineState.DeviceLost, S_OK);  // second reset worked
    EXPECT_EQ(FakeTime::sleeps.size(), 2u);
    PresentFrame();
    EXPECT_EQ(FakeTime::sleeps.size(), 2u);  // presenting again, no recovery
    EXPECT_EQ(log->Only({"Reset"}).size(), 2u);
}

TEST_F(InputTest, IsKeyDownReadsTheKeyboardEveryCall) {
    OpenTheDisplay();
    const int readsBefore = input->keyboard.reads;
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 0);
    EXPECT_EQ(IsKeyDown(-1), 0);
    input->SetKey(DIK_ESCAPE, true);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 1);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 1);  // held: every call
    EXPECT_EQ(IsKeyDown(-1), 1);
    EXPECT_EQ(IsKeyDown(2), 0);
    // Six calls make six reads, including the calls with -1 and with key 2.
    EXPECT_EQ(input->keyboard.reads - readsBefore, 6);
    input->SetKey(DIK_ESCAPE, false);
    // -1 asks whether any key is down; with only entry 0xFF set it still reports 1.
    input->SetKey(0xFF, true);
    EXPECT_EQ(IsKeyDown(-1), 1);

    // Entry 256 is never filled; codes outside -1..256 read nothing.
    const int reads = input->keyboard.reads;
    EXPECT_EQ(IsKeyDown(256), 0);
    EXPECT_EQ(input->keyboard.reads, reads + 1);
    for (int bad : {-2, 257, 100000, -100000}) EXPECT_EQ(IsKeyDown(bad), 0);
    EXPECT_EQ(input->keyboard.reads, reads + 1);

    // A failed read gives 0 once; the next call reads again.
    input->SetKey(DIK_ESCAPE, true);
    input->failingKeyboardReads = 1;
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 0);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 1);
}

TEST_F(InputTest, DevicesThatCannotOpenStayAbsent) {
    struct Case {
        const char* step;
        void (*arrange)(platform::input::FakeDevice&);
        int status;
    };
    const Case cases[] = {
        {"create", [](platform::input::FakeDevice& d) { d.present = false; }, 5},
        {"format", [](platform::input::FakeDevice& d) { d.setDataFormatResult = E_FAIL; }, 4},
        {"level", [](platform::input::FakeDevice& d) { d.setCooperativeLevelResult = E_FAIL; }, 3},
        {"acquire", [](platform::input::FakeDevice& d) { d.acquireResult = E_FAIL; }, 2},
    };
    OpenTheDisplay();
    // The keyboard opened with the display is dropped first, so each case opens into an empty
    // slot.
    EngineState.Keyboard->Release();
    EngineState.Keyboard = nullptr;
    for (const Case& c : cases) {
        // Each case starts from a fresh fake keyboard and breaks one step of opening it.
        input->keyboard = {};
        c.arrange(input->keyboard);
        // The status names the failed step: 5 for create, 4 for the data format, 3 for the
        // cooperative level and 2 for acquire.
        EXPECT_EQ(OpenInputDevice(InputDevice::Keyboard, EngineState.DisplayWindow), c.status) << c.step;
        EXPECT_EQ(EngineState.Keyboard, nullptr) << c.step;
        // A device that was created is released again when a later step fails; one that was never
        // created has nothing to release.
        if (c.status != 5) {
            EXPECT_EQ(input->keyboard.released, 1) << c.step;
        }
    }
    // Without a keyboard every key is up, and nothing is read.
    input->SetKey(DIK_ESCAPE, true);
    EXPECT_EQ(IsKeyDown(DIK_ESCAPE), 0);
    EXPECT_EQ(IsKeyDown(-1), 0);
    EXPECT_EQ(input->keyboard.reads, 0);
}

}  // namespace
}  // namespace enginetest
