// The demo program itself on a private X server, started as a user starts
// it (DISPLAY set, no video driver named): its window, the ways it ends,
// and what it leaves behind.
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/hardening/directory_watch.h"
#include "tests/hardening/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x11_property.h"
#include "tests/support/x_server.h"
#include "tools/capture/png_file.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
namespace fs = std::filesystem;

const std::string kTitle = "3D Darstellung eine W\xC3\xBCrfels";  // UTF-8

class DemoWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server->running()) << server->error();
        ASSERT_FALSE(work.path().empty());
    }

    // Starts the demo on the test's X server in a fresh working directory;
    // what it writes to stderr is kept (Errors()).
    void StartDemo(ChildProcess& demo, const std::string& program = hardening::ProgramPath("cube_demo")) {
        hardening::RunOptions options;
        options.set = {{"DISPLAY", server->displayName()}, {"SDL_AUDIODRIVER", "dummy"}};
        options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
        options.directory = work.path();
        ASSERT_TRUE(hardening::StartProgram(demo, {program}, options, (logs / "stderr").string()));
    }
    std::string Errors() const { return hardening::ReadFile(logs / "stderr"); }

    test_support::XWindowId WaitForWindow() {
        auto window = test_support::FindWindowByTitle(server->display(), kTitle, 30s);
        EXPECT_TRUE(window.has_value()) << "no window titled " << kTitle << "; stderr: " << Errors();
        return window.value_or(0);
    }

    // Waits for the end and expects exit code 0 and no clip file left.
    void ExpectCleanEnd(ChildProcess& demo, std::chrono::milliseconds timeout = 30s) {
        const auto outcome = demo.Wait(timeout);
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal << (outcome.timedOut ? ", timed out" : "");
        EXPECT_EQ(outcome.exitCode, 0) << Errors();
        EXPECT_FALSE(fs::exists(work / "output.avi"));
    }

    static inline std::unique_ptr<test_support::XServer> server;
    hardening::TempDir work, logs;
};

TEST_F(DemoWindowTest, OpensACentredWindowAndEndsOnACloseRequest) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    const auto area = test_support::GetClientArea(server->display(), window);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->width, 640);
    EXPECT_EQ(area->height, 480);
    // No window manager: no frame, so the client area is what is centred.
    const auto screen = test_support::GetScreenSize(server->display());
    EXPECT_EQ(area->x, (screen.width - 640) / 2);
    EXPECT_EQ(area->y, (screen.height - 480) / 2);

    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    ExpectCleanEnd(demo);
}

TEST_F(DemoWindowTest, TitleIsInBothNameProperties) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();  // found by its _NET_WM_NAME, UTF-8
    ASSERT_NE(window, 0u);
    // WM_NAME, for window managers and tools that read only that, in ISO
    // 8859-1 (or COMPOUND_TEXT), not UTF-8 bytes that read as "WÃ¼rfels".
    // SDL writes both properties first and WM_NAME is rewritten right after,
    // so the window can be found in between: wait for the property to settle.
    std::optional<std::string> legacy;
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
        legacy = test_support::LegacyWindowTitle(server->display(), window);
        if (legacy == kTitle) break;
    }
    EXPECT_EQ(legacy, kTitle);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    ExpectCleanEnd(demo);
}

TEST_F(DemoWindowTest, EscapeEndsItWhileAnotherWindowHasTheFocus) {
    ChildProcess demo;
    StartDemo(demo);
    ASSERT_NE(WaitForWindow(), 0u);
    test_support::FocusWindow other(server->display());
    ASSERT_TRUE(other.HasFocus());
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Escape));
    const auto outcome = demo.Wait(30s);
    test_support::ReleaseKey(server->display(), XK_Escape);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(DemoWindowTest, EscapeHeldBeforeTheLoopEndsItAtOnce) {
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Escape));
    ChildProcess demo;
    StartDemo(demo);
    const auto outcome = demo.Wait(30s);
    test_support::ReleaseKey(server->display(), XK_Escape);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

// A fast mouse over the window makes motion far quicker than the loop takes
// one message a pass; neither the close request nor Escape may wait behind
// it. The mouse device reads the pointer's state, so no client asks the
// server for the window's motion (tests/window checks XInput2's too).
TEST_F(DemoWindowTest, CloseRequestAndEscapeAnswerAtOnceBehindAFloodOfPointerMotion) {
    struct Case {
        const char* name;
        bool (*end)(_XDisplay*, test_support::XWindowId);
    };
    const Case cases[] = {
        {"close request", [](_XDisplay* d, test_support::XWindowId w) { return test_support::SendCloseRequest(d, w); }},
        {"Escape", [](_XDisplay* d, test_support::XWindowId) { return test_support::PressKey(d, XK_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess demo;
        StartDemo(demo);
        const auto window = WaitForWindow();
        ASSERT_NE(window, 0u);
        EXPECT_FALSE(test_support::AnyClientSelectsPointerMotion(server->display(), window));
        const auto area = test_support::GetClientArea(server->display(), window);
        ASSERT_TRUE(area.has_value());
        ASSERT_TRUE(test_support::FloodPointerMotion(server->display(), area->x + 100, area->y + 100, 30000));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.end(server->display(), window));
        ExpectCleanEnd(demo, 5s);  // one message a pass behind 30,000 would take minutes
        test_support::ReleaseKey(server->display(), XK_Escape);
        std::printf("%s: ended %.0f ms after it was asked to\n", c.name,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    }
}

// The value of a key of the desktop entry's [Desktop Entry] group.
std::string DesktopEntryValue(const std::string& key) {
    std::istringstream entry(hardening::ReadFile(CUBE_SOURCE_DIR "/packaging/cube-demo.desktop"));
    for (std::string line; std::getline(entry, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

// Task bars and docks tie a window to its launcher by WM_CLASS, and show
// the window's own icon where they find no entry for it. Read before any
// window manager runs, which could lend the window an icon of its own.
TEST_F(DemoWindowTest, BelongsToItsDesktopEntryAndShowsItsOwnIcon) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    Display* display = server->display();

    const auto wmClass = test_support::ReadProperty<char>(display, window, XA_WM_CLASS, XA_STRING, 1024);
    ASSERT_TRUE(wmClass.has_value());
    const std::string entryClass = DesktopEntryValue("StartupWMClass");
    EXPECT_EQ(entryClass, "cube-demo");  // the entry's own name, cube-demo.desktop
    EXPECT_EQ(std::string(wmClass->begin(), wmClass->end()), entryClass + '\0' + entryClass + '\0');

    // _NET_WM_ICON: width, height, then ARGB pixels, top row first; the
    // picture of the desktop icon itself.
    capture::RgbPicture expected;
    std::string error;
    ASSERT_TRUE(capture::ReadPng(CUBE_SOURCE_DIR "/packaging/icons/cube-demo-256.png", &expected, &error)) << error;
    const auto icon = test_support::ReadProperty<long>(display, window, XInternAtom(display, "_NET_WM_ICON", False),
                                                        XA_CARDINAL, 1 << 20);
    ASSERT_TRUE(icon.has_value()) << "no _NET_WM_ICON";
    ASSERT_GE(icon->size(), 2u);
    ASSERT_EQ((*icon)[0], expected.width);
    ASSERT_EQ((*icon)[1], expected.height);
    ASSERT_EQ(icon->size(), 2u + std::size_t(expected.width) * expected.height);
    int differing = 0;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const std::uint8_t* rgb = expected.Pixel(x, y);
            const unsigned long argb = 0xFF000000ul | unsigned(rgb[0]) << 16 | unsigned(rgb[1]) << 8 | rgb[2];
            differing += (static_cast<unsigned long>((*icon)[2 + y * expected.width + x]) & 0xFFFFFFFFul) != argb;
        }
    EXPECT_EQ(differing, 0) << "pixels of _NET_WM_ICON differ from packaging/icons/cube-demo-256.png";

    ASSERT_TRUE(test_support::SendCloseRequest(display, window));
    ExpectCleanEnd(demo);
}

// The signals that ask a program to end all end it in order, with 0.
TEST_F(DemoWindowTest, EndSignalsEndItInOrder) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        ChildProcess demo;
        StartDemo(demo);
        ASSERT_NE(WaitForWindow(), 0u);
        ASSERT_EQ(kill(demo.pid(), signal), 0);
        ExpectCleanEnd(demo);
    }
}

// Two end signals while the clip file exists (from its unpacking until it
// is open): the second ends the program at once, by that signal, and the
// file goes first.
TEST_F(DemoWindowTest, ASecondEndSignalWhileTheClipIsUnpackedLeavesNoClipFile) {
    hardening::DirectoryWatch watch(work.path(), /*closedToo=*/true);
    ASSERT_TRUE(watch.ok());
    ChildProcess demo;
    StartDemo(demo);
    ASSERT_TRUE(watch.WaitForClosed("output.avi", 30s)) << Errors();
    ASSERT_EQ(kill(demo.pid(), SIGTERM), 0);
    ASSERT_EQ(kill(demo.pid(), SIGINT), 0);  // another signal: never merged with the first
    const auto outcome = demo.Wait(30s);
    EXPECT_FALSE(outcome.exited) << "exit code " << outcome.exitCode;
    EXPECT_TRUE(outcome.signal == SIGTERM || outcome.signal == SIGINT) << strsignal(outcome.signal);
    EXPECT_FALSE(fs::exists(work / "output.avi"));
}

// The clip file is gone once the clip is open, so a file the user puts
// under that name during the run is the user's, and stays.
TEST_F(DemoWindowTest, AUsersFileMadeDuringTheRunSurvivesIt) {
    hardening::DirectoryWatch watch(work.path(), /*closedToo=*/true);
    ASSERT_TRUE(watch.ok());
    ChildProcess demo;
    StartDemo(demo);
    ASSERT_TRUE(watch.WaitForClosed("output.avi", 30s)) << Errors();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (fs::exists(work / "output.avi") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(fs::exists(work / "output.avi")) << "the clip file stays while the demo runs";
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);

    { std::ofstream(logs / "mine") << "the user's own file"; }
    fs::rename(logs / "mine", work / "output.avi");
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << Errors();
    EXPECT_EQ(hardening::ReadFile(work / "output.avi"), "the user's own file");
}

TEST_F(DemoWindowTest, LeavesAUsersOutputAviAlone) {
    { std::ofstream(work / "output.avi") << "the user's own file"; }
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(hardening::ReadFile(work / "output.avi"), "the user's own file");
}

// Another program destroys the window (any X client may): nothing can be
// shown again, so the demo ends in order and says why, instead of Xlib
// ending it on the spot.
TEST_F(DemoWindowTest, AWindowDestroyedByAnotherProgramEndsItWithTheReason) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test_support::DestroyWindow(server->display(), window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(Errors().find("cube_demo: the display went away"), std::string::npos) << Errors();
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

TEST_F(DemoWindowTest, RunsWithoutTheAviModule) {
    // The program and the engine library, without the module beside them:
    // no video, still runs.
    const fs::path alone = logs / "cube_demo";
    fs::copy_file(hardening::ProgramPath("cube_demo"), alone);
    fs::copy_file(hardening::ProgramPath("libcube-engine.so.2"), logs / "libcube-engine.so.2");
    ChildProcess demo;
    StartDemo(demo, alone.string());
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    ExpectCleanEnd(demo);
    EXPECT_NE(Errors().find("the AVI module cannot be loaded"), std::string::npos) << Errors();
}

}  // namespace
