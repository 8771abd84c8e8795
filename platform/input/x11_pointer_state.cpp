#include "platform/input/x11_pointer_state.h"

#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/window/x11_display.h"

namespace platform::input {

void X11PointerState::CloseDisplay::operator()(_XDisplay* display) const { XCloseDisplay(display); }

std::unique_ptr<X11PointerState> X11PointerState::ForWindow(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    // A connection of our own to the same server: SDL's is its business.
    Display* display = XOpenDisplay(DisplayString(info.info.x11.display));
    if (!display) return nullptr;
    window::x11::WatchConnection(display);  // a broken connection ends the program in order
    return std::unique_ptr<X11PointerState>(new X11PointerState(display));
}

bool X11PointerState::Read(int* x, int* y, std::uint32_t* buttons) const {
    // Once a connection broke, answers are not the server's.
    if (!window::x11::Failure().empty()) return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display_.get(), DefaultRootWindow(display_.get()), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &mask);
    if (!window::x11::Failure().empty()) return false;
    *x = rootX;
    *y = rootY;
    *buttons = ((mask & Button1Mask) ? SDL_BUTTON_LMASK : 0) | ((mask & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
               ((mask & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    return true;
}

}  // namespace platform::input
