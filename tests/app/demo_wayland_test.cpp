// The demo as a native Wayland client, started as a user starts it in a
// Wayland session without Xwayland: WAYLAND_DISPLAY set, no DISPLAY, no
// video driver named. weston nested in the test's Xvfb is the session; what
// the demo asked of it (its window's title, app_id and frame) and what it
// was told (the keyboard focus) are read from weston's protocol log.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "tests/hardening/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/weston.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
using test_support::Weston;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of weston's protocol log that belong to the client whose window
// took the given app_id; empty while there is none.
std::string ClientLines(const std::string& log, const std::string& appId) {
    const std::size_t request = log.find("set_app_id(\"" + appId + "\")");
    if (request == std::string::npos) return {};
    const std::size_t lineStart = log.rfind('\n', request) + 1;
    const std::size_t client = log.find("client 0x", lineStart);
    if (client == std::string::npos || client > request) return {};
    const std::string tag = log.substr(client, log.find(' ', client + 7) - client) + " ";
    std::string lines;
    for (std::size_t at = log.find(tag); at != std::string::npos; at = log.find(tag, at + 1)) {
        const std::size_t end = log.find('\n', at);
        lines += log.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return lines;
}

// Whether the client's last keyboard focus event was an enter.
bool HasKeyboardFocus(const std::string& lines) {
    bool focused = false;
    for (std::size_t at = lines.find("ev wl_keyboard@"); at != std::string::npos;
         at = lines.find("ev wl_keyboard@", at + 1)) {
        const std::string event = lines.substr(at, lines.find('(', at) - at);
        if (Has(event, ".enter")) focused = true;
        if (Has(event, ".leave")) focused = false;
    }
    return focused;
}

class DemoOnWayland : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override { ASSERT_TRUE(server->running()) << server->error(); }

    // Starts the demo as a client of the compositor, nothing else named.
    void StartDemo(const Weston& weston, ChildProcess& demo) {
        hardening::RunOptions options;
        options.set = weston.ClientEnvironment();
        options.set.emplace_back("SDL_AUDIODRIVER", "dummy");
        options.unset = {"DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"};
        options.directory = work.path();
        ASSERT_TRUE(hardening::StartProgram(demo, {hardening::ProgramPath("cube_demo")}, options,
                                            (logs / "stderr").string()));
    }
    std::string Errors() const { return hardening::ReadFile(logs / "stderr"); }

    // Waits until the demo's window is up with its title and has the
    // keyboard focus; what the demo asked of weston, or empty.
    std::string WaitForFocusedWindow(const Weston& weston, ChildProcess& demo) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        std::string lines;
        do {
            lines = ClientLines(weston.Log(), "cube-demo");
            if (Has(lines, "set_title(\"3D Darstellung eine W\xC3\xBCrfels\")") && HasKeyboardFocus(lines)) return lines;
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline && demo.running());
        ADD_FAILURE() << "no focused window titled \"3D Darstellung eine Würfels\" with app_id cube-demo; stderr: "
                      << Errors() << "\nthe client's requests:\n"
                      << lines.substr(0, 4000);
        return {};
    }

    static inline std::unique_ptr<test_support::XServer> server;
    hardening::TempDir work, logs;
};

TEST_F(DemoOnWayland, ItsFramedWindowTakesTheFocusAndEscapeEndsIt) {
    Weston weston(server.get());
    ASSERT_TRUE(weston.running()) << weston.error();
    ChildProcess demo;
    StartDemo(weston, demo);
    const std::string lines = WaitForFocusedWindow(weston, demo);
    ASSERT_FALSE(lines.empty());
    // The title bar and its close box are libdecor's, drawn by its plugin
    // in sub-surfaces of the window; without the plugin there are none.
    EXPECT_TRUE(Has(lines, "wl_subcompositor@")) << "no frame around the window";

    // Held as a hand holds it, over weston's window, until the demo has ended.
    ASSERT_TRUE(test_support::MovePointer(server->display(), 300, 300));
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Escape));
    const auto outcome = demo.Wait(30s);
    test_support::ReleaseKey(server->display(), XK_Escape);
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal << (outcome.timedOut ? ", timed out" : "");
    EXPECT_EQ(outcome.exitCode, 0) << Errors();
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

TEST_F(DemoOnWayland, ACompositorThatGoesAwayEndsItWithTheReason) {
    Weston weston(server.get());
    ASSERT_TRUE(weston.running()) << weston.error();
    ChildProcess demo;
    StartDemo(weston, demo);
    ASSERT_FALSE(WaitForFocusedWindow(weston, demo).empty());
    ASSERT_TRUE(weston.Kill());
    const auto outcome = demo.Wait(5s);
    EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal << (outcome.timedOut ? ", still running after 5 s" : "");
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(Has(Errors(), "cube_demo: the display went away: the connection to the Wayland compositor")) << Errors();
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

// SDL's Wayland start-up crashes on a compositor without a seat; the demo
// says that it found no display it can use, and what it looked for.
TEST_F(DemoOnWayland, ACompositorWithoutASeatIsNoDisplay) {
    Weston weston(nullptr);
    ASSERT_TRUE(weston.running()) << weston.error();
    ChildProcess demo;
    StartDemo(weston, demo);
    const auto outcome = demo.Wait(30s);
    ASSERT_TRUE(outcome.exited) << "signal " << outcome.signal << (outcome.timedOut ? ", still running" : "");
    EXPECT_EQ(outcome.exitCode, 1);
    const std::string errors = Errors();
    EXPECT_TRUE(Has(errors, "cube_demo: cannot open the display")) << errors;
    EXPECT_TRUE(Has(errors, "the one at \"cube-test\" offers no seat")) << errors;
    EXPECT_TRUE(Has(errors, "an X server (DISPLAY is not set)")) << errors;
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

}  // namespace
