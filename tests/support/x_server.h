// A private X server for tests: Xvfb on a free display number.
//
// XServer starts `Xvfb :N -displayfd`, which reports once it accepts
// connections, then opens a connection of its own for the helpers in
// x11_helpers.h. Each test process takes display numbers from a run of its
// own and never the same one twice, so a client still connecting to a
// server a test has stopped finds no server, never another test's. The destructor
// closes that connection and stops the server (SIGTERM, SIGKILL after a
// grace period). Tests that open windows in this process call
// UseForThisProcess() first so SDL and Xlib find the server; child
// programs get the display name through ChildProcess (child_process.h).
//
// Xvfb runs without a window manager: windows are not reparented or
// decorated, so a window's outer size equals its client size, and nothing
// moves or focuses windows unless a test does. Needs the Xvfb program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

struct _XDisplay;

namespace test_support {

class XServer {
public:
    struct Options {
        int width = 1280;
        int height = 1024;
        std::chrono::milliseconds startTimeout{10000};
        // false: the server offers no GLX, as some remote and virtual X
        // servers do; OpenGL windows cannot be made on it.
        bool glx = true;
    };

    XServer();
    explicit XServer(const Options& options);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // False when Xvfb could not be started; error() says why.
    bool running() const { return display_ != nullptr; }
    const std::string& error() const { return error_; }

    // ":N".
    const std::string& displayName() const { return displayName_; }
    // The harness's own connection; null when not running.
    _XDisplay* display() const { return display_; }

    // Sets DISPLAY for this process (and SDL_VIDEODRIVER=x11, so SDL does
    // not pick the offscreen driver a GL test may have asked for).
    void UseForThisProcess() const;

private:
    bool Start(const Options& options);
    bool StartOn(const std::string& number, const Options& options);
    bool ReadDisplayNumber(int fd, std::chrono::milliseconds timeout);
    bool Connect(std::chrono::milliseconds timeout);
    void Stop();

    pid_t pid_ = -1;
    std::string displayName_;
    std::string error_;
    _XDisplay* display_ = nullptr;
};

}  // namespace test_support
