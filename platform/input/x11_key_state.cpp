#include "platform/input/x11_key_state.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/input/key_tables.h"
#include "platform/window/x11_display.h"

namespace platform::input {

void X11KeyState::CloseDisplay::operator()(_XDisplay* display) const { XCloseDisplay(display); }

std::unique_ptr<X11KeyState> X11KeyState::Open(const char* displayName) {
    Display* display = XOpenDisplay(displayName);
    if (!display) return nullptr;
    window::x11::WatchConnection(display);  // a broken connection ends the program in order
    return std::unique_ptr<X11KeyState>(new X11KeyState(display));
}

std::unique_ptr<X11KeyState> X11KeyState::ForWindow(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    // A connection of our own to the same server: SDL's is its business.
    return Open(DisplayString(info.info.x11.display));
}

void X11KeyState::Read(BYTE keys[256]) const {
    // Once a connection broke, answers are not the server's: no key is down.
    if (!window::x11::Failure().empty()) return;
    char bits[32] = {};
    XQueryKeymap(display_.get(), bits);
    if (!window::x11::Failure().empty()) return;
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        if ((bits[keycode / 8] >> (keycode % 8)) & 1) {
            const BYTE dik = DikFromX11Keycode(keycode);
            if (dik != 0) keys[dik] = 0x80;
        }
    }
}

}  // namespace platform::input
