// The X server's view of the pointer: where it is on the screen and which
// of its buttons are down.
//
// XQueryPointer asks the server (one round trip), so reading the pointer
// needs no motion events at all: the window does not even ask for them
// (platform/window/x11_display.h, IgnorePointerMotion), and SDL's own idea
// of the global position, which it refreshes from motion events under
// XInput2, is not used. The object keeps its own connection, like the
// keyboard's (x11_key_state.h).
//
// What it does NOT do: the side buttons (X1, X2), which the core protocol
// does not report in its button state.
#pragma once

#include <cstdint>
#include <memory>

#include <SDL2/SDL_video.h>

struct _XDisplay;

namespace platform::input {

class X11PointerState {
public:
    // The display the SDL window is on; null when it is not an X11 window.
    static std::unique_ptr<X11PointerState> ForWindow(SDL_Window* window);

    // The position on the root window and the buttons as SDL_BUTTON_*MASK
    // bits; false (nothing changed) once the connection broke.
    bool Read(int* x, int* y, std::uint32_t* buttons) const;

private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    explicit X11PointerState(_XDisplay* display) : display_(display) {}

    std::unique_ptr<_XDisplay, CloseDisplay> display_;
};

}  // namespace platform::input
