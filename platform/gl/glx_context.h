// A GL context on an SDL window of the x11 driver whose framebuffer has the
// 16-bit depth buffer the device asks for.
//
// SDL makes its GLX contexts with the first framebuffer configuration GLX
// offers, and GLX puts the largest depth buffer first (24 or 32 bits)
// whatever is asked for; Mesa then gives the window the context's
// configuration. The offscreen driver's surfaces (EGL) get exactly 16 bits.
// So that a picture is the same to the bit in a window and offscreen, and
// the window can still be the back buffer, the context is made here, through
// GLX, with a configuration of exactly 16 depth bits and 8-bit colour
// channels; SDL takes it as its own (on X11 an SDL GL context is the GLX
// context), makes it current, swaps and deletes it as one of its own.
//
// What it does NOT do: anything but SDL's x11 driver drawing through GLX
// (with EGL, as SDL_VIDEO_X11_FORCE_EGL asks, or on another driver it returns
// null, as it does where no such configuration exists: the caller then makes
// SDL's own context, and the back buffer copies whatever depth that has).
#pragma once

#include <SDL2/SDL.h>

namespace platform::gl {

// flags: SDL_GL_CONTEXT_* flags (debug, robust access, reset isolation);
// loseContextOnReset: ask for GPU resets to be reported. Null when it does
// not apply or fails; the window is then untouched.
SDL_GLContext CreateGlxContextWithSixteenBitDepth(SDL_Window* window, int flags, bool loseContextOnReset);

}  // namespace platform::gl
