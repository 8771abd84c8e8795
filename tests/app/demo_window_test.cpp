// The demo program itself on a private X server: its window, and the ways
// it ends.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/system.h"
#include "tests/support/child_process.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

namespace {

using namespace std::chrono_literals;
using test_support::ChildProcess;

const std::string kTitle = "3D Darstellung eine W\xC3\xBCrfels";  // UTF-8

class DemoWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = std::make_unique<test_support::XServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(server->running()) << server->error();
        char pattern[] = "/tmp/cube-demo-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        workDir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(workDir); }

    // Starts the demo on the test's X server in a fresh working directory.
    void StartDemo(ChildProcess& demo, const std::string& program = std::string(ProgramDirectory()) + "/cube_demo") {
        ASSERT_TRUE(demo.Start({program},
                               {{"DISPLAY", server->displayName()}, {"SDL_VIDEODRIVER", "x11"},
                                {"SDL_AUDIODRIVER", "dummy"}},
                               workDir));
    }

    test_support::XWindowId WaitForWindow() {
        auto window = test_support::FindWindowByTitle(server->display(), kTitle, 30s);
        EXPECT_TRUE(window.has_value()) << "no window titled " << kTitle;
        return window.value_or(0);
    }

    static inline std::unique_ptr<test_support::XServer> server;
    std::filesystem::path workDir;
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
    const auto screen = test_support::GetScreenSize(server->display());
    EXPECT_EQ(area->x, (screen.width - 640) / 2);
    EXPECT_EQ(area->y, (screen.height - 480) / 2);

    ASSERT_TRUE(test_support::SendCloseRequest(server->display(), window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(workDir / "output.avi"));  // the clip file is gone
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

// Runs until a close request and expects exit code 0.
void CloseAndExpectZero(_XDisplay* display, test_support::XWindowId window, ChildProcess& demo) {
    ASSERT_TRUE(test_support::SendCloseRequest(display, window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST_F(DemoWindowTest, LeavesAUsersOutputAviAlone) {
    { std::ofstream(workDir / "output.avi") << "the user's own file"; }
    ChildProcess demo;
    StartDemo(demo);
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    CloseAndExpectZero(server->display(), window, demo);
    std::ifstream in(workDir / "output.avi");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "the user's own file");
}

TEST_F(DemoWindowTest, RunsWithoutTheAviModule) {
    // The program alone, without the module beside it: no video, still runs.
    const std::filesystem::path alone = workDir / "cube_demo";
    std::filesystem::copy_file(std::string(ProgramDirectory()) + "/cube_demo", alone);
    ChildProcess demo;
    StartDemo(demo, alone.string());
    const auto window = WaitForWindow();
    ASSERT_NE(window, 0u);
    CloseAndExpectZero(server->display(), window, demo);
    EXPECT_FALSE(std::filesystem::exists(workDir / "output.avi"));
}

TEST(DemoWithoutDisplay, SaysSoAndFails) {
    char pattern[] = "/tmp/cube-demo-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string log = std::string(pattern) + "/stderr";
    // A shell runs it so that stderr can be kept; DISPLAY and the video
    // driver are taken away.
    const auto outcome = test_support::RunProgram(
        {"/bin/sh", "-c", "unset DISPLAY WAYLAND_DISPLAY; exec \"$0\" 2>\"$1\"",
         std::string(ProgramDirectory()) + "/cube_demo", log},
        {{"SDL_VIDEODRIVER", "x11"}}, 30s, pattern);
    EXPECT_TRUE(outcome.exited);
    EXPECT_NE(outcome.exitCode, 0);
    std::string text;
    if (FILE* f = fopen(log.c_str(), "r")) {
        char buffer[1024];
        while (size_t n = fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
        fclose(f);
    }
    EXPECT_NE(text.find("cannot open the display"), std::string::npos) << text;
    EXPECT_NE(text.find("xvfb-run"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(pattern) / "output.avi"));
    std::filesystem::remove_all(pattern);
}

}  // namespace
