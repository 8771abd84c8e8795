// The joystick: the first joystick SDL finds.
#include <algorithm>
#include <memory>

#include <SDL2/SDL.h>

#include "platform/input/input_device.h"

namespace platform::input {
namespace {

constexpr DWORD kPovCentred = 0xFFFFFFFFu;

// A hat's direction in hundredths of a degree clockwise from up.
DWORD PovFromHat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return kPovCentred;
    }
}

class Joystick final : public InputDevice {
public:
    // Opens joystick 0 only when the joystick subsystem started and at least one stick is
    // attached; otherwise joystick_ stays null and CreateJoystick gives no device.
    Joystick() : InputDevice(c_dfDIJoystick) {
        if (subsystem_.started() && SDL_NumJoysticks() > 0) joystick_.reset(SDL_JoystickOpen(0));
    }

    bool IsOpen() const { return joystick_ != nullptr; }

private:
    struct CloseJoystick {
        void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
    };

    HRESULT Configure(HWND, DWORD) override { return S_OK; }

    void Read(void* data) override {
        SDL_Joystick* stick = joystick_.get();
        // Refreshes SDL's joystick state so the reads below are current even when no one pumps
        // events.
        SDL_JoystickUpdate();
        DIJOYSTATE state{};
        // SDL's axes run from -32768 to 32767, DirectInput's from 0 to 65535.
        LONG* axes[] = {&state.lX, &state.lY, &state.lZ, &state.lRx,
                        &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
        // Up to eight axes fill lX through the second slider; extra axes are ignored and missing
        // ones stay 0.
        const int axisCount = std::min<int>(SDL_JoystickNumAxes(stick), std::size(axes));
        // Shifts SDL's signed range up: -32768 reads 0, 0 reads 32768, 32767 reads 65535.
        for (int i = 0; i < axisCount; ++i) *axes[i] = SDL_JoystickGetAxis(stick, i) + 32768;
        const int hatCount = SDL_JoystickNumHats(stick);
        // All four POV slots are written; slots beyond the stick's hats read as centred.
        for (int i = 0; i < 4; ++i)
            state.rgdwPOV[i] = i < hatCount ? PovFromHat(SDL_JoystickGetHat(stick, i)) : kPovCentred;
        // Buttons past the array's 32 are dropped; a pressed button reads 0x80, a released one 0.
        const int buttonCount = std::min<int>(SDL_JoystickNumButtons(stick), std::size(state.rgbButtons));
        for (int i = 0; i < buttonCount; ++i) state.rgbButtons[i] = SDL_JoystickGetButton(stick, i) ? 0x80 : 0;
        *static_cast<DIJOYSTATE*>(data) = state;
    }

    // Declared first so the joystick closes before the subsystem goes.
    SdlSubsystem subsystem_{SDL_INIT_JOYSTICK};
    std::unique_ptr<SDL_Joystick, CloseJoystick> joystick_;
};

}  // namespace

IDirectInputDevice8A* CreateJoystick() {
    // The device is built first because the joystick is opened in its constructor; without one the
    // device is destroyed here and null returned.
    auto joystick = std::make_unique<Joystick>();
    if (!joystick->IsOpen()) return nullptr;
    return joystick.release();
}

}  // namespace platform::input
