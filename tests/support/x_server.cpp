#include "tests/support/x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Display numbers: each test process takes numbers from a run of its own,
// chosen by its pid, and never takes one twice. Were a stopped server's
// number free for the next server at once (as the first free number, which
// Xvfb picks by itself, is), a client still connecting to the stopped one
// could reach a parallel test's new server instead.
constexpr int kFirstNumber = 200, kRuns = 2000, kRunLength = 16;
constexpr int kAttempts = 64;  // numbers tried before giving up

int NextDisplayNumber() {
    static int next = kFirstNumber + static_cast<int>(getpid() % kRuns) * kRunLength;
    return next++;
}

// Waits for the process to end, up to the timeout; true when it has.
bool Reap(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    do {
        if (waitpid(pid, nullptr, WNOHANG) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace

XServer::XServer() : XServer(Options{}) {}

XServer::XServer(const Options& options) {
    if (!Start(options)) Stop();
}

XServer::~XServer() { Stop(); }

bool XServer::Start(const Options& options) {
    // A number in use by another server (of another run, or a stale lock
    // file's live owner) makes Xvfb end at once: the next one is tried.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string number = std::to_string(NextDisplayNumber());
        if (StartOn(number, options)) return Connect(options.startTimeout);
        if (pid_ <= 0 || !Reap(pid_, std::chrono::seconds(1))) return false;  // not an "in use" ending
        pid_ = -1;
    }
    error_ = "Xvfb found no free display number in " + std::to_string(kAttempts) + " tries";
    return false;
}

bool XServer::StartOn(const std::string& number, const Options& options) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = "cannot make a pipe for Xvfb";
        return false;
    }
    // Xvfb writes its display number to the inherited write end: give it a
    // copy without close-on-exec.
    const int reportFd = fcntl(fds[1], F_DUPFD, 3);
    close(fds[1]);

    const std::string fdText = std::to_string(reportFd);
    const std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
    // -noreset: the server would otherwise reset each time its last client
    // goes, taking the keymap and every window state with it.
    std::vector<std::string> args = {"Xvfb", ":" + number, "-displayfd", fdText, "-screen", "0",
                                     screen, "-nolisten",  "tcp",        "-noreset"};
    if (!options.glx) args.insert(args.end(), {"-extension", "GLX"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(reportFd);
    if (spawned != 0) {
        pid_ = -1;
        close(fds[0]);
        error_ = "cannot run Xvfb (is the xvfb package installed?)";
        return false;
    }
    const bool reported = ReadDisplayNumber(fds[0], options.startTimeout);
    close(fds[0]);
    return reported;
}

bool XServer::ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::string text;
    char buffer[32];
    while (text.find('\n') == std::string::npos) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, MillisecondsLeft(deadline)) <= 0) {
            error_ = "Xvfb did not report a display in time";
            return false;
        }
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            error_ = "Xvfb ended before it reported a display";
            return false;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    displayName_ = ":" + text.substr(0, text.find('\n'));
    return true;
}

bool XServer::Connect(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!(display_ = XOpenDisplay(displayName_.c_str()))) {
        if (Clock::now() >= deadline) {
            error_ = "Xvfb on " + displayName_ + " accepts no connection";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void XServer::Stop() {
    if (display_) XCloseDisplay(display_);
    display_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (!Reap(pid_, std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_ = -1;
}

void XServer::UseForThisProcess() const {
    setenv("DISPLAY", displayName_.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
}

}  // namespace test_support
