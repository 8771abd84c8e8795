// The devices behind CreateSystemDirectInput: keyboard, mouse and joystick.
//
// What every device shares: it accepts only its own data format, a
// cooperative level with exactly one of EXCLUSIVE/NONEXCLUSIVE and one of
// FOREGROUND/BACKGROUND and a window, and reads only while acquired (Acquire
// needs the data format first). The sources:
// - keyboard: XQueryKeymap on the X display of the window given to
//   SetCooperativeLevel, so keys count while other windows have the focus;
//   SDL's keyboard state where the window is not on X11 (focus only). In
//   foreground mode every key reads as up while the window lacks the focus.
// - mouse: SDL's global pointer position, reported as the motion since the
//   previous read (or Acquire); the wheel in steps of 120 from SDL's wheel
//   events; buttons left, right, middle, first extra. Needs a display.
// - joystick: the first SDL joystick; axes 0..65535, hats as POV
//   centidegrees (0xFFFFFFFF centred or absent), up to 32 buttons.
// Not done: buffered data, exclusive access, device enumeration, property
// calls, losing acquisition when the focus goes.
#pragma once

#include "platform/dinput.h"
#include "platform/input/sdl_subsystem.h"

namespace platform::input {

class InputDevice : public RefCounted<IDirectInputDevice8A> {
public:
    HRESULT SetDataFormat(const DIDATAFORMAT* format) final;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) final;
    HRESULT Acquire() final;
    HRESULT Unacquire() final;
    HRESULT GetDeviceState(DWORD size, void* data) final;

protected:
    explicit InputDevice(const DIDATAFORMAT& format) : format_(format) {}

    // The device takes the window and level it is to be read with.
    virtual HRESULT Configure(HWND window, DWORD flags) = 0;
    // Acquire and Unacquire: where relative readings start and stop.
    virtual void Start() {}
    virtual void Stop() {}
    // Fills exactly format_.dwDataSize bytes at data.
    virtual void Read(void* data) = 0;

private:
    const DIDATAFORMAT& format_;
    bool formatSet_ = false;
    bool acquired_ = false;
};

// Each returns a new device with one reference, or null when the machine
// has no such device (no display for the mouse, no joystick attached).
IDirectInputDevice8A* CreateKeyboard();
IDirectInputDevice8A* CreateMouse();
IDirectInputDevice8A* CreateJoystick();

bool IsKnownCooperativeLevel(DWORD flags);

}  // namespace platform::input
