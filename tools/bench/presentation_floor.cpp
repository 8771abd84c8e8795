#include "tools/bench/presentation_floor.h"

#include <GL/gl.h>

#include <chrono>

namespace bench {

PresentationFloor::~PresentationFloor() {
    if (context_) {
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
}

namespace {

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

bool Inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// A place on the screen beside `avoid`; false (and the screen's corner)
// when there is none.
bool PlaceBeside(const SDL_Rect& avoid, int width, int height, int* x, int* y) {
    SDL_Rect screen{0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &screen);
    const SDL_Rect candidates[] = {
        {screen.x, screen.y, width, height},
        {avoid.x - width, avoid.y, width, height},
        {avoid.x + avoid.w, avoid.y, width, height},
        {avoid.x, avoid.y - height, width, height},
        {avoid.x, avoid.y + avoid.h, width, height},
        {screen.x + screen.w - width, screen.y + screen.h - height, width, height},
    };
    for (const SDL_Rect& place : candidates) {
        if (!Inside(place, screen) || Overlap(place, avoid)) continue;
        *x = place.x, *y = place.y;
        return true;
    }
    *x = screen.x, *y = screen.y;
    return false;
}

}  // namespace

bool PresentationFloor::Open(int width, int height, const SDL_Rect& avoid, std::string* error) {
    // The X server copies a swapped picture only where its window shows:
    // a window over the other would spare that one its copies.
    int x = 0, y = 0;
    apart_ = PlaceBeside(avoid, width, height, &x, &y);
    window_ = SDL_CreateWindow("cube_bench: presentation floor", x, y, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window_) {
        *error = std::string("no window for the presentation floor: ") + SDL_GetError();
        return false;
    }
    // SDL keeps the attributes of the last context it was asked for: those
    // the GL device's context was made with.
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        *error = std::string("no GL context for the presentation floor: ") + SDL_GetError();
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    return true;
}

double PresentationFloor::Seconds(int passes, bool finish) {
    SDL_GL_MakeCurrent(window_, context_);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        SDL_GL_SwapWindow(window_);
        if (finish) glFinish();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
