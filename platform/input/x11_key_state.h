// The X server's view of the keyboard, by DirectInput key code.
//
// XQueryKeymap asks the server which keys are down on its core keyboard,
// whichever window has the focus: this is what makes background reading
// work. The object keeps its own connection, so it does not depend on the
// window library's event handling and stays valid after the window closes.
#pragma once

#include <memory>

#include <SDL2/SDL_video.h>

#include "platform/win_types.h"

struct _XDisplay;

namespace platform::input {

class X11KeyState {
public:
    // Null when the display cannot be opened.
    static std::unique_ptr<X11KeyState> Open(const char* displayName);
    // The display the SDL window is on; null when it is not an X11 window.
    static std::unique_ptr<X11KeyState> ForWindow(SDL_Window* window);

    // Sets keys[dik] to 0x80 for every key down; leaves the others alone.
    void Read(BYTE keys[256]) const;

private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    explicit X11KeyState(_XDisplay* display) : display_(display) {}

    std::unique_ptr<_XDisplay, CloseDisplay> display_;
};

}  // namespace platform::input
