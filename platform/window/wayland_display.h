// The Wayland side of the window library: what SDL leaves undone.
//
// - Before SDL. SDL 2.26 crashes in its Wayland start-up when the compositor
//   offers no seat (wl_seat). CheckCompositor asks the compositor SDL would
//   use, on a connection of its own, whether it has what SDL needs, so that
//   the window library keeps SDL away from one that has not and can say why.
// - The connection. When the compositor goes away, SDL only queues a quit,
//   as if the user had closed the window. WatchConnection keeps SDL's
//   connection in view; Failure() says, once libwayland has seen it break,
//   what happened, for a person.
//
// What it does NOT do: talk to SDL (the caller hands in SDL's connection),
// or read input of any kind.
#pragma once

#include <string>

struct wl_display;

namespace platform::window::wayland {

struct CompositorCheck {
    bool found = false;   // a compositor answered where SDL would look
    std::string problem;  // empty when SDL can use it; else why not, for a person
                          // ("offers no seat ..."), to follow the compositor's name
};

// Connects where SDL would (WAYLAND_DISPLAY, else wayland-0, in
// XDG_RUNTIME_DIR, or an absolute WAYLAND_DISPLAY), lists the compositor's
// globals and disconnects; not found when no socket is there. A connection
// handed over in WAYLAND_SOCKET is SDL's to take: not found either.
CompositorCheck CheckCompositor();

// The compositor's name as libwayland resolves it, for messages.
std::string DisplayName();

// Watches SDL's connection from now on. Safe to call more than once.
void WatchConnection(wl_display* display);
// Empty while the watched connection works; otherwise what went wrong.
const std::string& Failure();

}  // namespace platform::window::wayland
