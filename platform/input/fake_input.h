// A DirectInput stand-in for tests.
//
// ScopedFakeInput installs it as the DirectInput factory (platform/seams.h)
// with a fresh FakeInput and puts the system factory back when it goes.
// While installed, DirectInput8Create hands out a fake object whose devices
// read the FakeInput the test controls: which devices exist, which keys are
// down (by DirectInput key code), how many keyboard reads fail next, what
// each opening step answers. The FakeInput also records what the code under
// test did: devices created and released, formats, cooperative levels and
// windows given, Acquire calls and reads. The fake checks sizes and the
// acquired state like the real devices, nothing more. One at a time.
#pragma once

#include "platform/dinput.h"

namespace platform::input {

struct FakeDevice {
    // Setup: whether CreateDevice finds the device, and what its opening
    // steps answer.
    bool present = true;
    HRESULT setDataFormatResult = S_OK;
    HRESULT setCooperativeLevelResult = S_OK;
    HRESULT acquireResult = S_OK;

    // Record: the last values given and how often each call came.
    const DIDATAFORMAT* dataFormat = nullptr;
    DWORD cooperativeLevel = 0;
    HWND window = nullptr;
    int created = 0;
    int released = 0;  // devices whose last reference went
    int acquireCalls = 0;
    int reads = 0;     // GetDeviceState calls, failed ones included
    bool acquired = false;
};

struct FakeInput {
    HRESULT createResult = S_OK;  // what DirectInput8Create answers
    int createCalls = 0;

    FakeDevice keyboard;
    FakeDevice mouse;
    FakeDevice joystick{.present = false};

    BYTE keys[256] = {};
    // The next this many keyboard reads fail with DIERR_INPUTLOST.
    int failingKeyboardReads = 0;
    DIMOUSESTATE mouseState = {};
    DIJOYSTATE joystickState = {};

    void SetKey(int dik, bool down) {
        if (dik >= 0 && dik < 256) keys[dik] = down ? 0x80 : 0;
    }
};

class ScopedFakeInput {
public:
    ScopedFakeInput();
    ~ScopedFakeInput();
    ScopedFakeInput(const ScopedFakeInput&) = delete;
    ScopedFakeInput& operator=(const ScopedFakeInput&) = delete;

    FakeInput& operator*() const { return *input_; }
    FakeInput* operator->() const { return input_; }

private:
    FakeInput* input_;
};

// The factory ScopedFakeInput installs, for a test that wraps it.
HRESULT CreateFakeDirectInput(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown* outer);

}  // namespace platform::input
