// The keyboard: X server key state where the window is on X11, SDL's
// keyboard state elsewhere.
#include <cstring>
#include <memory>

#include <SDL2/SDL.h>

#include "platform/input/input_device.h"
#include "platform/input/key_tables.h"
#include "platform/input/x11_key_state.h"
#include "platform/window/sdl_window.h"

namespace platform::input {
namespace {

// SDL only sees keys while one of its windows has the focus.
void ReadSdlKeys(BYTE keys[256]) {
    int count = 0;
    const Uint8* pressed = SDL_GetKeyboardState(&count);
    if (!pressed) return;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!pressed[scancode]) continue;
        const BYTE dik = DikFromSdlScancode(scancode);
        if (dik != 0) keys[dik] = 0x80;
    }
}

class Keyboard final : public InputDevice {
public:
    Keyboard() : InputDevice(c_dfDIKeyboard) {}

private:
    HRESULT Configure(HWND window, DWORD flags) override {
        window_ = platform::window::SdlWindowOf(window);
        foreground_ = (flags & DISCL_FOREGROUND) != 0;
        server_ = X11KeyState::ForWindow(window_);
        return S_OK;
    }

    void Read(void* data) override {
        BYTE* keys = static_cast<BYTE*>(data);
        std::memset(keys, 0, 256);
        if (foreground_ && !HasFocus()) return;
        if (server_)
            server_->Read(keys);
        else
            ReadSdlKeys(keys);
    }

    bool HasFocus() const { return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }

    SDL_Window* window_ = nullptr;
    bool foreground_ = false;
    std::unique_ptr<X11KeyState> server_;
};

}  // namespace

IDirectInputDevice8A* CreateKeyboard() { return new Keyboard(); }

}  // namespace platform::input
