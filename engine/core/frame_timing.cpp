#include "engine/core/core.h"
#include "platform/system.h"

namespace {
// The 32-bit float nearest to 1e-7 (bit pattern 0x33D6BF95).
constexpr float kTicksToSeconds = 1e-7f;
}  // namespace

std::int64_t ReadInterruptTime() { return SystemTime100ns(); }

int PresentFrame() {
    EngineRecord& e = EngineState;
    // Nothing to present: the clock is not read and nothing changes.
    if (!DisplayOpen()) return 0;
    if (e.Mouse) e.Mouse->GetDeviceState(sizeof e.MouseState, &e.MouseState);
    if (e.Joystick) e.Joystick->GetDeviceState(sizeof e.JoystickState, &e.JoystickState);

    // The stamp is taken before Present, so a frame's time includes the
    // previous Present's wait for the presentation interval.
    const std::int64_t now = ReadInterruptTime();
    e.FrameSeconds = float(double(now - e.LastPresentTime) * double(kTicksToSeconds));
    e.LastPresentTime = now;

    e.DeviceLost = e.Device->Present(nullptr, nullptr, nullptr, nullptr);
    if (e.DeviceLost != S_OK) RecoverDevice();
    return 0;
}

int GetFramesPerSecond() {
    EngineRecord& e = EngineState;
    // No frames without a display: nothing is counted.
    if (!DisplayOpen()) return 0;
    e.FpsElapsed = e.FpsElapsed + e.FrameSeconds;
    e.FpsCount = e.FpsCount + 1;
    if (e.FpsElapsed > 0.5f) {
        e.FramesPerSecond = e.FpsCount * 2;
        e.FpsElapsed = 0.0f;
        e.FpsCount = 0;
    }
    return e.FramesPerSecond;
}
