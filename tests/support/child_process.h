// A program under test, run as a child process (for example the demo on a
// test's own X server).
//
// Start() runs the program with this process's environment plus the given
// variables (DISPLAY=xserver.displayName(), ...) in the given directory.
// Wait() waits for its exit up to a timeout and kills it (SIGKILL) when the
// time is up. The destructor kills a child that is still running, so a
// failed assertion never leaves one behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct ChildOutcome {
    bool exited = false;    // ended by itself with an exit code
    int exitCode = -1;      // 127 when the program could not be run
    int signal = 0;         // the signal that ended it, when it did not exit
    bool timedOut = false;  // killed by Wait() at the timeout
};

class ChildProcess {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is looked up in PATH unless it has a slash. workingDirectory
    // empty: this process's. False when the process could not be made.
    bool Start(const std::vector<std::string>& argv, const Environment& environment = {},
               const std::string& workingDirectory = {});

    ChildOutcome Wait(std::chrono::milliseconds timeout);
    // Whether the child has been started and not ended yet.
    bool running();
    pid_t pid() const { return pid_; }

private:
    // Reaps the child if it has ended; true when it has.
    bool Reaped();

    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// Start and Wait in one.
ChildOutcome RunProgram(const std::vector<std::string>& argv, const ChildProcess::Environment& environment,
                        std::chrono::milliseconds timeout, const std::string& workingDirectory = {});

}  // namespace test_support
