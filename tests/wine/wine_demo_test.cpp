// cube_demo.exe, the Windows build of the demo, under Wine on a private X
// server framed by openbox, started as a Windows user starts it: its window
// (title, client size, centring), the ways it ends, what it says when the
// clip cannot be decoded (Wine has no XVID decompressor) or D3DX is
// missing, and what it leaves behind.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/hardening/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/window_manager.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"
#include "tests/wine/wine_run.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;
namespace fs = std::filesystem;

const std::string kTitle = "3D Darstellung eine W\xC3\xBCrfels";  // UTF-8

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class WineDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<test_support::XServer>();
        ASSERT_TRUE(server->running()) << server->error();
        manager = std::make_unique<test_support::WindowManager>(*server);
        ASSERT_TRUE(manager->running()) << manager->error();
    }
    void TearDown() override {
        wine::EndPrefixProcesses();
        manager.reset();
        server.reset();
    }

    void StartDemo(ChildProcess& demo, const test_support::ChildProcess::Environment& extra = {}) {
        const auto options = wine::Options(server->displayName(), work.path(), extra);
        ASSERT_TRUE(hardening::StartProgram(demo, wine::Command(wine::WindowsBuild() / "bin/cube_demo.exe"),
                                            options, (logs / "stderr").string()));
    }
    std::string Errors() const { return hardening::ReadFile(logs / "stderr"); }

    test_support::XWindowId WaitForWindow(const std::string& title = kTitle) {
        auto window = test_support::FindWindowByTitle(server->display(), title, 60s);
        EXPECT_TRUE(window.has_value()) << "no window titled " << title << "; stderr: " << Errors();
        return window.value_or(0);
    }

    void ExpectCleanEnd(ChildProcess& demo) {
        const auto outcome = demo.Wait(60s);
        EXPECT_TRUE(outcome.exited) << "signal " << outcome.signal << (outcome.timedOut ? ", timed out" : "");
        EXPECT_EQ(outcome.exitCode, 0) << Errors();
        EXPECT_FALSE(fs::exists(work / "output.avi"));
    }

    std::unique_ptr<test_support::XServer> server;
    std::unique_ptr<test_support::WindowManager> manager;
    hardening::TempDir work, logs;
};

TEST_F(WineDemoTest, ACentredFramedWindowWithTheTitleThatEndsOnTheCloseRequest) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    const auto area = test_support::GetClientArea(server->display(), window);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(area->width, 640);
    EXPECT_EQ(area->height, 480);
    // Centred by the Win32 window's outer size, whose frame Windows measures
    // (AdjustWindowRectEx): sideways the client area is centred too, and the
    // title bar above it moves it down by less than a title bar's height.
    const auto screen = test_support::GetScreenSize(server->display());
    EXPECT_NEAR(area->x, (screen.width - 640) / 2, 1);
    EXPECT_GE(area->y, (screen.height - 480) / 2);
    EXPECT_LE(area->y, (screen.height - 480) / 2 + 40);
    EXPECT_EQ(test_support::LegacyWindowTitle(server->display(), window), kTitle);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    ExpectCleanEnd(demo);
}

TEST_F(WineDemoTest, EscapeEndsIt) {
    ChildProcess demo;
    StartDemo(demo);
    ASSERT_NE(WaitForWindow(), 0u);
    // Some passes first: the keyboard is read from the first pass on.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Escape));
    const auto outcome = demo.Wait(60s);
    test_support::ReleaseKey(server->display(), XK_Escape);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << Errors();
    EXPECT_FALSE(fs::exists(work / "output.avi"));
}

// DirectInput's background keyboard reads Escape while another program's
// window has the focus, on Windows. Wine 8 builds DirectInput's keyboard on
// the key events X sends to the program's own windows, so there a key
// typed into another window does not reach the demo.
TEST_F(WineDemoTest, EscapeWhileAnotherWindowHasTheFocus) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(2s);
    test_support::FocusWindow other(server->display());
    ASSERT_TRUE(other.HasFocus());
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Escape));
    const auto outcome = demo.Wait(10s);
    test_support::ReleaseKey(server->display(), XK_Escape);
    if (outcome.timedOut) GTEST_SKIP() << "Wine's DirectInput did not see Escape typed into another window";
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << Errors();
}

// Without an XVID decompressor (Wine has none) the demo runs on and tells
// why once (the cube stays white: wine_picture_test).
TEST_F(WineDemoTest, WithoutADecompressorTheReasonIsToldOnce) {
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    std::this_thread::sleep_for(3s);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    ExpectCleanEnd(demo);
    EXPECT_EQ(Count(Errors(), "the embedded clip cannot be shown: no decompressor installed decodes the stream's "
                              "video format"),
              1u)
        << Errors();
}

TEST_F(WineDemoTest, AUsersOutputAviIsLeftAsItWas) {
    std::ofstream(work / "output.avi") << "a user's file";
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    const auto outcome = demo.Wait(60s);
    EXPECT_EQ(outcome.exitCode, 0) << Errors();
    EXPECT_EQ(hardening::ReadFile(work / "output.avi"), "a user's file");
    EXPECT_EQ(hardening::Entries(work.path()), std::vector<std::string>{"output.avi"});
}

// A Windows without the DirectX End-User Runtime has no d3dx9_43.dll: the
// demo says so in a box and on stderr and ends with 1 once the box is
// dismissed, instead of the loader refusing to start it.
TEST_F(WineDemoTest, WithoutD3dxItSaysSoAndEndsWith1) {
    ChildProcess demo;
    StartDemo(demo, {{"WINEDLLOVERRIDES", "d3dx9_43="}});
    const auto box = WaitForWindow("Cube Demo");
    ASSERT_NE(box, 0u);
    EXPECT_FALSE(test_support::FindWindowByTitle(server->display(), kTitle, 0ms).has_value());
    // The box has the focus; Return presses its OK button.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(test_support::PressKey(server->display(), XK_Return));
    ASSERT_TRUE(test_support::ReleaseKey(server->display(), XK_Return));
    const auto outcome = demo.Wait(60s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_NE(Errors().find("cube_demo: cannot open the display"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("d3dx9_43.dll"), std::string::npos) << Errors();
    EXPECT_NE(Errors().find("DirectX End-User Runtime"), std::string::npos) << Errors();
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

}  // namespace
