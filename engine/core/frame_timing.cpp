#include "engine/core/core.h"
#include "platform/system.h"

namespace {
// The 32-bit float nearest to 1e-7 (bit pattern 0x33D6BF95).
constexpr float kTicksToSeconds = 1e-7f;
}  // namespace

std::int64_t ReadInterruptTime() { return SystemTime100ns(); }

int PresentFrame() {
    EngineRecord& e = EngineState;
    if (e.Mouse) e.Mouse->GetDeviceState(sizeof e.MouseState, &e.MouseState);
    if (e.Joystick) e.Joystick->GetDeviceState(sizeof e.JoystickState, &e.JoystickState);

    // The stamp is taken before Present, so a frame's time includes the
    // previous Present's wait for the presentation interval.
    const std::int64_t now = ReadInterruptTime();
    e.FrameSeconds = float(double(now - e.LastPresentTime) * double(kTicksToSeconds));
    e.LastPresentTime = now;

    e.DeviceLost = e.Device ? e.Device->Present(nullptr, nullptr, nullptr, nullptr) : D3DERR_INVALIDCALL;
    if (e.DeviceLost != S_OK && e.Device) RecoverDevice();
    return 0;
}

int GetFramesPerSecond() {
    EngineRecord& e = EngineState;
    e.FpsElapsed = e.FpsElapsed + e.FrameSeconds;
    e.FpsCount = e.FpsCount + 1;
    if (e.FpsElapsed > 0.5f) {
        e.FramesPerSecond = e.FpsCount * 2;
        e.FpsElapsed = 0.0f;
        e.FpsCount = 0;
    }
    return e.FramesPerSecond;
}
