// The cube demo run by a tool without a window: the demo's own start-up,
// passes and shut-down (app/demo.h), on SDL's offscreen video driver unless the
// environment names another (the benchmark draws under x11 where there is a display).
//
// What it does: picks headless drivers where the environment names none,
// opens the demo's display, starts the demo, and ends both in the right
// order when it goes out of scope, also on an early return.
//
// What it does NOT do: run passes (callers call DemoPass, which stays the
// demo's own), replace the clock or read pictures.
#pragma once

#include <string>

#include "app/demo.h"

namespace tools {

// SDL_VIDEODRIVER=offscreen and SDL_AUDIODRIVER=dummy, each unless the
// environment already names a driver. Call before Start.
void PreferHeadlessDrivers();

class HeadlessDemo {
public:
    HeadlessDemo() = default;
    ~HeadlessDemo();
    HeadlessDemo(const HeadlessDemo&) = delete;
    HeadlessDemo& operator=(const HeadlessDemo&) = delete;

    // Opens the display and starts the demo with the embedded clip (clipPath
    // null) or the given file. False, with *error for a person, when the
    // display cannot be opened.
    bool Start(const char* clipPath, std::string* error);

    Demo& demo() { return demo_; }

private:
    bool displayTried_ = false;
    bool started_ = false;
    Demo demo_{};
};

}  // namespace tools
