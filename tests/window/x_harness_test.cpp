// The X server harness itself, on plain Xlib windows and shell children,
// so a window test that fails points at the window library, not here.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
using namespace test_support;

// A top-level window as a program would make it: UTF-8 title, close
// protocol, mapped at (x, y).
Window MakeTitledWindow(Display* display, const std::string& title, int x, int y, int width, int height) {
    // A border width of 0 keeps the window's outer position and size equal to the x, y, width and
    // height given, which the measuring test compares against.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), x, y, width, height, 0, 0, 0);
    // The title is stored as UTF8_STRING in 8-bit units with its byte length, so a two-byte
    // character such as ü counts as two.
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Registering WM_DELETE_WINDOW in WM_PROTOCOLS is what lets a close request reach this window
    // as a ClientMessage carrying that atom.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XMapWindow(display, window);
    // XSync flushes the create, property and map requests and waits for the server, so the
    // harness's own connection can see the window as soon as this returns.
    XSync(display, False);
    return window;
}

// Two connections to one private server: server_ supplies the display the helpers use, and
// program_ makes windows the way a separate program would.
class XHarness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running()) << server_.error();
        // rfind(':', 0) == 0 means the name starts with ':', a local display, which XOpenDisplay
        // below must reach.
        ASSERT_EQ(server_.displayName().rfind(':', 0), 0u);
        // A second connection plays the program under test.
        program_ = XOpenDisplay(server_.displayName().c_str());
        ASSERT_NE(program_, nullptr);
    }
    void TearDown() override {
        // Closing program_ destroys every window it made, so no window outlives its test.
        if (program_) XCloseDisplay(program_);
    }

    XServer server_;
    Display* program_ = nullptr;
};

TEST_F(XHarness, FindsAShownWindowByUtf8TitleAndMeasuresIt) {
    const std::string title = "3D Darstellung eine W\xC3\xBCrfels";
    // With nothing shown, the search must give up after 50 ms and return empty rather than block.
    EXPECT_FALSE(FindWindowByTitle(server_.display(), title, 50ms)) << "nothing shown yet";
    const Window window = MakeTitledWindow(program_, title, 40, 30, 320, 200);
    // A decoy whose title only begins with the same text checks that the match is exact, not by
    // prefix.
    MakeTitledWindow(program_, title + " (other)", 0, 0, 10, 10);

    // found can be compared with a Window made on program_ because X window ids are the same on
    // every connection to a server.
    const auto found = FindWindowByTitle(server_.display(), title, 2000ms);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, window);
    EXPECT_EQ(WindowTitle(server_.display(), *found), title);
    const auto area = GetClientArea(server_.display(), *found);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->x, 40);
    EXPECT_EQ(area->y, 30);
    EXPECT_EQ(area->width, 320);
    EXPECT_EQ(area->height, 200);
    EXPECT_EQ(GetScreenSize(server_.display()).width, 1280);
    // 0x7FFFFFF names no window; the call must return empty instead of letting Xlib's default
    // error handler end the process.
    EXPECT_FALSE(GetClientArea(server_.display(), 0x7FFFFFF)) << "no such window: fails, no X error exit";
}

TEST_F(XHarness, CloseRequestArrivesAsWmDeleteWindow) {
    const Window window = MakeTitledWindow(program_, "closing", 0, 0, 50, 50);
    ASSERT_TRUE(SendCloseRequest(server_.display(), window));
    XEvent event;
    // Any other event queued on program_ is skipped until the ClientMessage arrives.
    do XNextEvent(program_, &event);
    while (event.type != ClientMessage);
    EXPECT_EQ(event.xclient.window, window);
    EXPECT_EQ(event.xclient.message_type, XInternAtom(program_, "WM_PROTOCOLS", False));
    // For a WM_PROTOCOLS message, data.l[0] holds the protocol atom; the cast turns its long into
    // an Atom for the comparison.
    EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), XInternAtom(program_, "WM_DELETE_WINDOW", False));
}

TEST_F(XHarness, KeysGoWhereTheFocusIsAndFocusWindowTakesIt) {
    const Window window = MakeTitledWindow(program_, "typing", 0, 0, 50, 50);
    XSelectInput(program_, window, KeyPressMask);
    XSetInputFocus(program_, window, RevertToPointerRoot, CurrentTime);
    // XSync makes the server apply the focus before the first key is pressed.
    XSync(program_, False);
    const auto typedAt = [&] {
        // Syncing first queues every event the server made for the keys; without it, a late
        // KeyPress would be missed by XPending.
        XSync(program_, False);
        int presses = 0;
        for (XEvent event; XPending(program_);) {
            XNextEvent(program_, &event);
            // The keycode is looked up because the server's keymap decides which keycode gives
            // Escape; each matching press adds one.
            presses += event.type == KeyPress && event.xkey.keycode == XKeysymToKeycode(program_, XK_Escape);
        }
        return presses;
    };

    ASSERT_TRUE(PressKey(server_.display(), XK_Escape));
    ASSERT_TRUE(ReleaseKey(server_.display(), XK_Escape));
    EXPECT_EQ(typedAt(), 1);

    // other takes the input focus, as HasFocus checks, so the same keys now reach it and
    // program_'s window counts none.
    FocusWindow other(server_.display());
    EXPECT_TRUE(other.HasFocus());
    ASSERT_TRUE(PressKey(server_.display(), XK_Escape));
    ASSERT_TRUE(ReleaseKey(server_.display(), XK_Escape));
    EXPECT_EQ(typedAt(), 0) << "the focus holder got the key";
}

TEST(ChildProcess, ReportsExitCodesEnvironmentAndTimeouts) {
    EXPECT_EQ(RunProgram({"sh", "-c", "exit 3"}, {}, 5000ms).exitCode, 3);
    // The shell's test exits 0 only if both the DISPLAY entry and the /tmp working directory
    // reached the child.
    const auto seen = RunProgram({"sh", "-c", "test \"$DISPLAY\" = :42 && test \"$PWD\" = /tmp"}, {{"DISPLAY", ":42"}},
                                 5000ms, "/tmp");
    EXPECT_TRUE(seen.exited);
    EXPECT_EQ(seen.exitCode, 0) << "DISPLAY and the working directory reach the child";
    // A program that cannot be started reports 127, the code a shell gives for a command not
    // found.
    EXPECT_EQ(RunProgram({"/no/such/program"}, {}, 5000ms).exitCode, 127);

    // 100 ms is far shorter than the 30 s sleep, so the run must end by timeout, with the child
    // killed by SIGKILL and not counted as exited.
    const auto slow = RunProgram({"sleep", "30"}, {}, 100ms);
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.exited);
    EXPECT_EQ(slow.signal, SIGKILL);
}

}  // namespace
