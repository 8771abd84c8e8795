/*
 * Opens the keyboard, mouse or joystick from one table row per device and reads the keyboard.
 * OpenInputDevice creates the device into the EngineState member its row names, then sets the data
 * format, sets the cooperative level and acquires, in that order. IsKeyDown reads fresh keyboard
 * state on each call, so the keyboard must be opened first.
 */
#include "engine/core/core.h"

namespace {

struct DeviceRow {
    const GUID* guid;
    const DIDATAFORMAT* format;
    DWORD cooperativeLevel;
    IDirectInputDevice8A* EngineRecord::*member;
};

// The InputDevice value is the row index: keyboard, mouse and joystick sit at 0, 1 and 2.
const DeviceRow& RowOf(InputDevice device) {
    static const DeviceRow kRows[] = {
        {&GUID_SysKeyboard, &c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, &EngineRecord::Keyboard},
        {&GUID_SysMouse, &c_dfDIMouse, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, &EngineRecord::Mouse},
        {&GUID_Joystick, &c_dfDIJoystick, DISCL_EXCLUSIVE | DISCL_BACKGROUND, &EngineRecord::Joystick},
    };
    return kRows[static_cast<int>(device)];
}

int GiveUp(IDirectInputDevice8A*& member, int status) {
    member->Release();
    member = nullptr;
    return status;
}

}  // namespace

int OpenInputDevice(InputDevice device, HWND window) {
    const DeviceRow& row = RowOf(device);
    IDirectInputDevice8A*& member = EngineState.*row.member;
    IDirectInput8A* input = EngineState.DirectInput;
    if (input == nullptr || input->CreateDevice(*row.guid, &member, nullptr) != S_OK || member == nullptr) {
        member = nullptr;
        return 5;
    }
    // Later steps give smaller codes: 5 means no device, then 4, 3 and 2 for format, cooperative
    // level and acquire. A failed step releases the device and clears the member.
    if (member->SetDataFormat(row.format) != S_OK) return GiveUp(member, 4);
    if (member->SetCooperativeLevel(window, row.cooperativeLevel) != S_OK) return GiveUp(member, 3);
    if (member->Acquire() != S_OK) return GiveUp(member, 2);
    return 1;
}

int IsKeyDown(int key) {
    EngineRecord& e = EngineState;
    // KeyState has 257 entries; other codes name no key and read nothing.
    if (key < -1 || key > 256) return 0;
    if (e.Keyboard == nullptr) return 0;
    // Only the first 256 bytes are filled, so entry 256 keeps the zero InitEngine gave it.
    if (e.Keyboard->GetDeviceState(256, e.KeyState) != S_OK) return 0;
    // A key of -1 asks whether any of the 256 keys is down.
    if (key == -1) {
        for (int i = 0; i < 256; ++i)
            if (e.KeyState[i] != 0) return 1;
        return 0;
    }
    return e.KeyState[key] != 0 ? 1 : 0;
}
