/*
 * Runs a program as a child through fork and execvpe, then watches it by polling. Start builds the
 * merged environment and the argument and variable pointer arrays before fork, so the child itself
 * calls only chdir, execvpe and _exit. Reaped polls waitpid without blocking and records the end
 * in ended_ and status_, which running, Wait and the destructor all share. Wait polls every 10 ms
 * and kills the child with SIGKILL at the deadline. RunProgram starts and waits in one call.
 */
#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

using Clock = std::chrono::steady_clock;

// This process's environment with the given variables set over it, built
// before fork: between fork and exec only async-signal-safe calls are made.
std::vector<std::string> MergedEnvironment(const ChildProcess::Environment& overrides) {
    std::vector<std::string> merged;
    // An entry without '=' takes its whole text as its name. An inherited entry whose name matches
    // any override is dropped, and every override is appended after the rest: with DISPLAY=:0
    // inherited and {DISPLAY, :99} given, only DISPLAY=:99 remains, at the end.
    for (char** entry = environ; *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const std::string name(*entry, equals ? equals - *entry : std::strlen(*entry));
        bool replaced = false;
        for (const auto& [key, value] : overrides) replaced = replaced || key == name;
        if (!replaced) merged.emplace_back(*entry);
    }
    for (const auto& [key, value] : overrides) merged.push_back(key + "=" + value);
    return merged;
}

// The pointers point into the strings' own buffers, so the strings must outlive them; the final
// null ends the array as exec requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A status that is neither an exit nor a signal keeps the defaults: exited false, exitCode -1,
// signal 0.
ChildOutcome OutcomeOf(int status) {
    ChildOutcome outcome;
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const Environment& environment,
                         const std::string& workingDirectory) {
    // Each object starts at most once: pid_ stays set after the child ends, so a second Start
    // returns false.
    if (pid_ > 0 || argv.empty()) return false;
    std::vector<std::string> arguments = argv;
    std::vector<std::string> variables = MergedEnvironment(environment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> variablePointers = Pointers(variables);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // A directory that cannot be entered ends the child with 127, the same code as a failed
        // exec.
        if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(127);
        execvpe(argumentPointers[0], argumentPointers.data(), variablePointers.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

bool ChildProcess::Reaped() {
    if (pid_ <= 0) return false;
    // ended_ caches the result because waitpid reports an ended child only once; polling again
    // would fail.
    if (!ended_) ended_ = waitpid(pid_, &status_, WNOHANG) == pid_;
    return ended_;
}

ChildOutcome ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return {};
    const auto deadline = Clock::now() + timeout;
    while (!Reaped()) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            // After SIGKILL a blocking wait reaps the child, so the outcome usually reports the
            // signal and timedOut.
            waitpid(pid_, &status_, 0);
            ended_ = true;
            ChildOutcome outcome = OutcomeOf(status_);
            outcome.timedOut = true;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return OutcomeOf(status_);
}

bool ChildProcess::running() { return pid_ > 0 && !Reaped(); }

ChildOutcome RunProgram(const std::vector<std::string>& argv, const ChildProcess::Environment& environment,
                        std::chrono::milliseconds timeout, const std::string& workingDirectory) {
    ChildProcess child;
    // A failed Start gives the default outcome, exitCode -1, unlike the 127 of a program that
    // could not be run.
    if (!child.Start(argv, environment, workingDirectory)) return {};
    return child.Wait(timeout);
}

}  // namespace test_support
