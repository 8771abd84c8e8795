// A window manager on a test's X server: openbox, which frames each window
// with a title bar and borders, places a window where the program asked,
// and publishes each frame's size in _NET_FRAME_EXTENTS (EWMH).
//
// The constructor starts it and waits until it manages the screen (it has
// named itself on the root window); the destructor stops it. Needs the
// openbox program.
#pragma once

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_server.h"

namespace test_support {

class WindowManager {
public:
    explicit WindowManager(const XServer& server, std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False when it could not be started; error() says why.
    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    ChildProcess process_;
    std::string error_;
};

}  // namespace test_support
