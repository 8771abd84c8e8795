// The SDL side of the display window, for the platform code that needs it
// (the GL device makes its context on it, the keyboard asks which display it
// is on). Engine code never includes this.
#pragma once

#include <SDL2/SDL.h>

#include "platform/win_types.h"

namespace platform::window {

// The SDL window behind a handle from OpenWindow; null for null.
SDL_Window* SdlWindowOf(HWND window);

// Initialises SDL's video subsystem once; false (with WindowErrorText set)
// when there is no display to open windows on. A driver of SDL's that shows
// nothing (offscreen, dummy) counts as none unless the user named it in
// SDL_VIDEODRIVER. Also catches the signals that ask the program to end
// (end_signals.h).
bool EnsureVideo();

}  // namespace platform::window
