/*
 * Starts weston under a shell in a private runtime directory, nested in an X server or headless,
 * and waits until its socket exists. The constructor stops at the first failing step and records
 * why in error_; running() only checks that error_ is empty. The destructor's Stop ends a weston
 * still running, even one that missed its deadline, and removes the directory.
 */
#include "tests/support/weston.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace test_support {
namespace {

constexpr const char* kSocket = "cube-test";

// stat follows links; a missing path or any other kind of file gives false.
bool IsSocket(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

Weston::Weston(const XServer* server, std::chrono::milliseconds startTimeout) {
    // A null server means headless, so only a given server has to be running.
    if (server && !server->running()) {
        error_ = "no X server to nest in";
        return;
    }
    char pattern[] = "/tmp/cube-weston-XXXXXX";  // mkdtemp makes it 0700, as a runtime directory must be
    // mkdtemp rewrites the XXXXXX inside pattern, which then holds the directory's path.
    if (mkdtemp(pattern) == nullptr) {
        error_ = "cannot make a runtime directory";
        return;
    }
    runtimeDir_ = pattern;
    // No idle time: the shell would fade the screen and lock it mid-test.
    std::string command = std::string("exec weston --no-config --idle-time=0 --socket=") + kSocket +
                          " --log=\"$XDG_RUNTIME_DIR/weston.log\" --logger-scopes=log,proto ";
    command += server ? "--backend=x11-backend.so --use-pixman" : "--backend=headless-backend.so";
    // The console output is dropped; weston's messages go to the log file inside the runtime
    // directory.
    command += " >/dev/null 2>&1";
    ChildProcess::Environment environment{{"XDG_RUNTIME_DIR", runtimeDir_}};
    if (server) environment.emplace_back("DISPLAY", server->displayName());
    // exec makes weston replace the shell, so the pid that Kill and Stop signal is weston's own.
    if (!process_.Start({"/bin/sh", "-c", command}, environment)) {
        error_ = "cannot start weston";
        return;
    }
    // The socket appears once the backend and the shell are loaded.
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (!IsSocket(runtimeDir_ + "/" + kSocket)) {
        if (!process_.running()) {
            // The log read here shows why weston ended.
            error_ = "weston ended at once (is the weston package installed?): " + Log();
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "weston did not open its socket in time";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

Weston::~Weston() { Stop(); }

ChildProcess::Environment Weston::ClientEnvironment() const {
    return {{"XDG_RUNTIME_DIR", runtimeDir_}, {"WAYLAND_DISPLAY", kSocket}};
}

std::string Weston::Log() const {
    std::ifstream in(runtimeDir_ + "/weston.log", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The directory stays until the destructor, whose Stop then skips the signal because the process
// has already ended.
bool Weston::Kill() {
    if (!process_.running()) return false;
    kill(process_.pid(), SIGKILL);
    process_.Wait(std::chrono::seconds(5));
    return true;
}

void Weston::Stop() {
    // SIGTERM: weston ends its own clients (the shell's helpers) on the way out.
    if (process_.running()) {
        kill(process_.pid(), SIGTERM);
        process_.Wait(std::chrono::seconds(5));
    }
    // runtimeDir_ is empty when mkdtemp failed; a removal error is ignored.
    if (!runtimeDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
}

}  // namespace test_support
