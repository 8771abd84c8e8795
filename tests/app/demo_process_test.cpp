// The demo program as a process, run as users run it: its command line, no
// The demo program as a process, run as users run it: its command line, no
// display (and no reader of its stderr), how it reports a failure, an X
// server that goes away under it or while it starts, and its outer window
// centred where a window manager frames it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/hardening/directory_watch.h"
#include "tests/hardening/program_run.h"
#include "tests/support/child_process.h"
#include "tests/support/window_manager.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using hardening::ProgramRun;
using hardening::RunOptions;

const std::string kTitle = "3D Darstellung eine W\xC3\xBCrfels";  // UTF-8

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The environment of a user without a display: nothing names one, nor a
// video driver, apart from the variables given.
RunOptions WithoutDisplay(const fs::path& work, const test_support::ChildProcess::Environment& given = {}) {
    RunOptions options;
    options.set = given;
    options.set.emplace_back("SDL_AUDIODRIVER", "dummy");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "SDL_VIDEODRIVER"}) {
        bool isGiven = false;
        for (const auto& [key, value] : given) isGiven = isGiven || key == name;
        if (!isGiven) options.unset.push_back(name);
    }
    options.directory = work;
    options.timeout = 30s;
    return options;
}

TEST(DemoCommandLine, HelpAndVersionSayWhatItIsAndAnythingElseIsRefused) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> output;  // parts of stdout
        std::vector<std::string> errors;  // parts of stderr
    };
    const Case cases[] = {
        {{"--help"}, 0, {"Usage: cube_demo", "Escape", "close box", "Wayland", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "Exit status"}, {}},
        {{"--version"}, 0, {"cube_demo " CUBE_DEMO_VERSION "\n"}, {}},
        {{"-h"}, 2, {}, {"unknown argument '-h'", "cube_demo --help"}},
        {{"output.avi"}, 2, {}, {"unknown argument 'output.avi'"}},
        {{"--help", "--frames"}, 2, {}, {"unknown argument '--frames'"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        hardening::TempDir work;
        std::vector<std::string> argv{hardening::ProgramPath("cube_demo")};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // No display: an answer must not need one, nor start the demo.
        const ProgramRun run = hardening::RunProgram(argv, WithoutDisplay(work.path()));
        ASSERT_TRUE(run.outcome.exited) << (run.outcome.timedOut ? "still running: the demo started" : "killed");
        EXPECT_EQ(run.outcome.exitCode, c.exitCode) << run.errors;
        for (const std::string& part : c.output) EXPECT_TRUE(Has(run.output, part)) << part << " in:\n" << run.output;
        for (const std::string& part : c.errors) EXPECT_TRUE(Has(run.errors, part)) << part << " in:\n" << run.errors;
        if (c.exitCode == 0) {
            EXPECT_EQ(run.errors, "");
        }
        EXPECT_TRUE(hardening::Entries(work.path()).empty());
    }
}

// A display number no X server listens on.
std::string UnusedDisplay() {
    int number = 5000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
    return ":" + std::to_string(number);
}

// SDL would fall back to a driver that shows nothing; the demo says there
// is no display instead of running unseen for ever, and unpacks nothing.
TEST(DemoWithoutDisplay, SaysSoExitsWithOneAndUnpacksNothing) {
    const std::optional<std::string> displays[] = {std::nullopt, UnusedDisplay(), std::string("no display at all")};
    for (const auto& display : displays) {
        SCOPED_TRACE(display ? "DISPLAY=" + *display : "no DISPLAY");
        hardening::TempDir work;
        hardening::DirectoryWatch watch(work.path());
        const RunOptions options = display ? WithoutDisplay(work.path(), {{"DISPLAY", *display}}) : WithoutDisplay(work.path());
        const ProgramRun run = hardening::RunProgram({hardening::ProgramPath("cube_demo")}, options);
        ASSERT_TRUE(run.outcome.exited) << (run.outcome.timedOut ? "still running after 30 s" : "killed");
        EXPECT_EQ(run.outcome.exitCode, 1);
        EXPECT_TRUE(Has(run.errors, "cannot open the display")) << run.errors;
        EXPECT_TRUE(Has(run.errors, display ? "an X server (cannot connect to the X server"
                                            : "an X server (DISPLAY is not set)"))
            << run.errors;
        EXPECT_TRUE(Has(run.errors, "looked for a Wayland compositor (WAYLAND_DISPLAY is not set)")) << run.errors;
        EXPECT_TRUE(Has(run.errors, "xvfb-run")) << run.errors;
        EXPECT_TRUE(watch.Created().empty());
    }
}

// stderr a pipe whose reader has gone: the message cannot be read, but the
// exit code stays what it says (1), not the death of a write (SIGPIPE).
TEST(DemoWithoutDisplay, AStderrNobodyReadsLeavesTheExitCodeAlone) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0 && std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0 &&
            std::strncmp(*entry, "SDL_VIDEODRIVER=", 16) != 0)
            environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = hardening::ProgramPath("cube_demo");
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by " << strsignal(WTERMSIG(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// A user who names a driver gets it, even one that shows nothing.
TEST(DemoWithoutDisplay, ADriverTheUserNamesIsUsed) {
    hardening::TempDir work, logs;
    hardening::DirectoryWatch watch(work.path(), /*closedToo=*/true);
    const RunOptions options = WithoutDisplay(work.path(), {{"SDL_VIDEODRIVER", "offscreen"}});
    test_support::ChildProcess demo;
    ASSERT_TRUE(hardening::StartProgram(demo, {hardening::ProgramPath("cube_demo")}, options,
                                        (logs / "stderr").string()));
    // Running: it has unpacked its clip.
    ASSERT_TRUE(watch.WaitForClosed("output.avi", 30s)) << hardening::ReadFile(logs / "stderr");
    ASSERT_TRUE(demo.running());
    ASSERT_EQ(kill(demo.pid(), SIGTERM), 0);
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << hardening::ReadFile(logs / "stderr");
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

// A failure is also shown in a message box, but only where nobody reads
// standard error (/dev/null, as a desktop menu starts programs) and a
// display is there to show the box on; anywhere else the box would keep
// the program from ending. An X server without GLX lets the demo reach the
// display and then fail to make its window.
TEST(DemoFailureReport, AMessageBoxOnlyWhereStandardErrorIsUnreadAndADisplayIsThere) {
    test_support::XServer::Options noGlx;
    noGlx.glx = false;
    test_support::XServer server(noGlx);
    ASSERT_TRUE(server.running()) << server.error();
    struct Case {
        const char* name;
        bool display;
        bool errorsRead;  // stderr a file, as in every test and shell redirection
        bool box;
    };
    const Case cases[] = {
        {"no display, stderr unread", false, false, false},
        {"display without GLX, stderr a file", true, true, false},
        {"display without GLX, stderr unread", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hardening::TempDir work, logs;
        const RunOptions options =
            c.display ? WithoutDisplay(work.path(), {{"DISPLAY", server.displayName()}}) : WithoutDisplay(work.path());
        const std::string errors = c.errorsRead ? (logs / "stderr").string() : "/dev/null";
        test_support::ChildProcess demo;
        ASSERT_TRUE(hardening::StartProgram(demo, {hardening::ProgramPath("cube_demo")}, options, errors));
        if (c.box) {
            const auto box = test_support::FindWindowByTitle(server.display(), "Cube Demo", 30s);
            ASSERT_TRUE(box) << "no message box";
            EXPECT_TRUE(demo.running()) << "ended while its box was up";
            ASSERT_TRUE(test_support::SendCloseRequest(server.display(), *box));
        }
        const auto outcome = demo.Wait(30s);
        ASSERT_TRUE(outcome.exited) << (outcome.timedOut ? "still running: waiting on a box?" : "killed");
        EXPECT_EQ(outcome.exitCode, 1);
        if (c.errorsRead) {
            const std::string told = hardening::ReadFile(errors);
            EXPECT_TRUE(Has(told, "cube_demo: cannot open the display")) << told;
            EXPECT_TRUE(Has(told, "GLX")) << told;
        }
        EXPECT_TRUE(hardening::Entries(work.path()).empty());
    }
}

// Starts the demo as a user does on the given server.
void StartOn(const test_support::XServer& server, test_support::ChildProcess& demo, const fs::path& work,
             const fs::path& errors) {
    RunOptions options;
    options.set = {{"DISPLAY", server.displayName()}, {"SDL_AUDIODRIVER", "dummy"}};
    options.unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY"};
    options.directory = work;
    ASSERT_TRUE(hardening::StartProgram(demo, {hardening::ProgramPath("cube_demo")}, options, errors.string()));
}

// The X server ends under the demo: the demo ends in order with the reason,
// where Xlib would end it on the spot.
TEST(DemoAndItsXServer, AServerThatGoesAwayEndsItInOrder) {
    auto server = std::make_unique<test_support::XServer>();
    ASSERT_TRUE(server->running()) << server->error();
    hardening::TempDir work, logs;
    test_support::ChildProcess demo;
    StartOn(*server, demo, work.path(), logs / "stderr");
    ASSERT_TRUE(test_support::FindWindowByTitle(server->display(), kTitle, 30s)) << hardening::ReadFile(logs / "stderr");
    server.reset();
    const auto outcome = demo.Wait(30s);
    const std::string errors = hardening::ReadFile(logs / "stderr");
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(Has(errors, "cube_demo: the display went away: the connection to the X server")) << errors;
    EXPECT_TRUE(hardening::Entries(work.path()).empty());
}

// The X server ends while the demo starts up (connects, makes its window
// and GL context, unpacks its clip), at a few moments and once its window
// shows: whatever SDL or the GL driver was doing, the demo ends with 1 and
// the reason (or, when the server went before the demo reached it, that it
// cannot open the display), never by a crash or by Xlib's own exit, and it
// leaves no clip file.
TEST(DemoAndItsXServer, AServerLostDuringStartUpEndsItWithTheReason) {
    const std::optional<std::chrono::milliseconds> moments[] = {0ms, 100ms, 200ms, 300ms, std::nullopt};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment ? std::to_string(moment->count()) + " ms after the start" : "once its window shows");
        auto server = std::make_unique<test_support::XServer>();
        ASSERT_TRUE(server->running()) << server->error();
        hardening::TempDir work, logs;
        test_support::ChildProcess demo;
        StartOn(*server, demo, work.path(), logs / "stderr");
        if (moment)
            std::this_thread::sleep_for(*moment);
        else
            ASSERT_TRUE(test_support::FindWindowByTitle(server->display(), kTitle, 30s));
        server.reset();
        const auto outcome = demo.Wait(30s);
        const std::string errors = hardening::ReadFile(logs / "stderr");
        EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal << "; " << errors;
        EXPECT_EQ(outcome.exitCode, 1) << errors;
        EXPECT_TRUE(Has(errors, "cube_demo: the display went away: the connection to the X server") ||
                    Has(errors, "cube_demo: cannot open the display"))
            << errors;
        EXPECT_FALSE(Has(errors, "XIO")) << errors;  // Xlib's own last words
        EXPECT_TRUE(hardening::Entries(work.path()).empty());
    }
}

// Under a window manager that frames windows, the frame is part of what is
// centred: the outer window sits in the middle of the screen.
TEST(DemoUnderAWindowManager, ItsOuterWindowIsCentred) {
    test_support::XServer server;
    ASSERT_TRUE(server.running()) << server.error();
    test_support::WindowManager manager(server);
    ASSERT_TRUE(manager.running()) << manager.error();
    hardening::TempDir work, logs;
    test_support::ChildProcess demo;
    StartOn(server, demo, work.path(), logs / "stderr");
    const auto window = test_support::FindWindowByTitle(server.display(), kTitle, 30s);
    ASSERT_TRUE(window) << hardening::ReadFile(logs / "stderr");

    const auto screen = test_support::GetScreenSize(server.display());
    struct Outer {
        int x, y, width, height;
    };
    auto outerOf = [&]() -> std::optional<Outer> {
        const auto area = test_support::GetClientArea(server.display(), *window);
        const auto frame = test_support::GetFrameExtents(server.display(), *window);
        if (!area || !frame) return std::nullopt;
        return Outer{area->x - frame->left, area->y - frame->top, area->width + frame->left + frame->right,
                     area->height + frame->top + frame->bottom};
    };
    auto centred = [&](const Outer& o) {
        return std::abs(o.x - (screen.width - o.width) / 2) <= 1 && std::abs(o.y - (screen.height - o.height) / 2) <= 1;
    };
    // The window manager settles the frame shortly after the window shows.
    std::optional<Outer> outer;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
        outer = outerOf();
        if (outer && centred(*outer)) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(outer) << "no frame extents: the window manager did not frame the window";
    EXPECT_GT(outer->height, 480) << "no title bar";
    EXPECT_TRUE(centred(*outer)) << "outer window at " << outer->x << ", " << outer->y << ", " << outer->width << " x "
                                 << outer->height << " on a " << screen.width << " x " << screen.height << " screen";
    const auto area = test_support::GetClientArea(server.display(), *window);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->width, 640);
    EXPECT_EQ(area->height, 480);

    ASSERT_TRUE(test_support::SendCloseRequest(server.display(), *window));
    const auto outcome = demo.Wait(30s);
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.exitCode, 0) << hardening::ReadFile(logs / "stderr");
}

}  // namespace
