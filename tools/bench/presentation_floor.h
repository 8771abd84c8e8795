// The presentation floor: a bare 640 x 480 window cleared and swapped with
// SDL and GL alone, nothing of ours in between. No program that shows a
// picture in such a window presents faster on this machine, so the demo
// and the device are measured as fractions of it.
//
// What it does: opens its own shown window and GL context with the context
// attributes SDL was last given (the GL device's, when it was made first),
// vsync off, beside the demo's window where the screen has room, and times
// glClear of colour and depth followed by a swap.
//
// What it does NOT do: draw anything, or share the device's context.
#pragma once

#include <SDL2/SDL.h>

#include <string>

namespace bench {

class PresentationFloor {
public:
    PresentationFloor() = default;
    ~PresentationFloor();
    PresentationFloor(const PresentationFloor&) = delete;
    PresentationFloor& operator=(const PresentationFloor&) = delete;

    // False, with *error, when no window or context can be made. The
    // window goes beside `avoid` (the demo's window) where the screen has
    // room: a window that covers another spares that one the copy of its
    // pictures to the screen.
    bool Open(int width, int height, const SDL_Rect& avoid, std::string* error);
    // The two windows do not overlap.
    bool Apart() const { return apart_; }
    // Seconds for passes of clear + swap; finish: wait for the rasteriser
    // after each swap (a swap that does not wait for it, as with SDL's
    // offscreen driver, would otherwise time only the queueing).
    double Seconds(int passes, bool finish);

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool apart_ = false;
};

}  // namespace bench
