// The DirectInput object: hands out keyboard, mouse and joystick devices.
#include "platform/input/input_device.h"
#include "platform/seams.h"

namespace platform::input {
namespace {

class SystemDirectInput final : public RefCounted<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown* outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        if (outer) return DIERR_INVALIDPARAM;
        *device = NewDevice(guid);
        return *device ? S_OK : DIERR_DEVICENOTREG;
    }

private:
    static IDirectInputDevice8A* NewDevice(REFGUID guid) {
        if (guid == GUID_SysKeyboard) return CreateKeyboard();
        if (guid == GUID_SysMouse) return CreateMouse();
        if (guid == GUID_Joystick) return CreateJoystick();
        return nullptr;
    }
};

}  // namespace
}  // namespace platform::input

namespace platform {

// Only the version-8 ANSI interface exists; the object needs no SDL
// subsystem itself, each device starts what it reads from.
HRESULT CreateSystemDirectInput(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown* outer) {
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || !(iid == IID_IDirectInput8A) || outer) return DIERR_INVALIDPARAM;
    *out = static_cast<IDirectInput8A*>(new input::SystemDirectInput());
    return S_OK;
}

}  // namespace platform
