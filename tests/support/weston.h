// A Wayland compositor for tests: weston, nested in a test's Xvfb or
// headless.
//
// Nested (its x11 backend) it shows its output in one window on the X
// server and has a seat whose keyboard and pointer are the X server's: keys
// pressed through XTest while the pointer is over that window reach the
// Wayland client that has the keyboard focus. That is a Wayland session as
// users have one. Headless it shows nothing and offers no seat at all.
//
// It runs in a private runtime directory and listens on a socket of its
// own; ClientEnvironment() is what a client needs to find it. Its log holds
// its own messages and every request and event of its clients (the "proto"
// scope): what a client asked for (a window's title, its app_id) and what
// it was told (keyboard focus), read back with Log(). The destructor stops
// it and removes the directory. Needs the weston program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_server.h"

namespace test_support {

class Weston {
public:
    // Nested in server when one is given, headless otherwise.
    explicit Weston(const XServer* server, std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
    ~Weston();
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    // False when it could not be started; error() says why.
    bool running() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // XDG_RUNTIME_DIR and WAYLAND_DISPLAY for a client.
    ChildProcess::Environment ClientEnvironment() const;
    // The log so far.
    std::string Log() const;
    // Ends it at once (SIGKILL), as a crash would; false when it had ended.
    bool Kill();

private:
    void Stop();

    ChildProcess process_;
    std::string runtimeDir_;
    std::string error_;
};

}  // namespace test_support
