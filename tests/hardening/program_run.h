// Runs the project's real programs as child processes for the hardening
// tests: with chosen environment variables set or taken away, in a chosen
// directory, optionally as an unprivileged user, and keeps what they wrote
// to stderr and stdout.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace hardening {

// A fresh directory under /tmp, removed with everything in it at the end.
// Readable and searchable by every user, so that a child run as another
// user reaches what lies inside.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RunOptions {
    test_support::ChildProcess::Environment set;  // variables set over this process's
    std::vector<std::string> unset;              // variables taken away
    std::filesystem::path directory;             // empty: this process's
    // Run as the user and group "nobody" (65534) when this process is root,
    // whose permission checks would otherwise let every write through.
    bool unprivileged = false;
    std::chrono::milliseconds timeout{60000};
};

struct ProgramRun {
    test_support::ChildOutcome outcome;
    std::string errors;  // what the program wrote to stderr
    std::string output;  // and to stdout
    bool ok() const { return outcome.exited && outcome.exitCode == 0; }
};

// <this test's bin directory>/name.
std::string ProgramPath(const std::string& name);

ProgramRun RunProgram(const std::vector<std::string>& argv, const RunOptions& options);

// Starts argv the same way but leaves it running (for programs a test ends
// itself); stderr goes to errorsPath, stdout to outputPath when given.
bool StartProgram(test_support::ChildProcess& child, const std::vector<std::string>& argv,
                  const RunOptions& options, const std::string& errorsPath, const std::string& outputPath = {});

std::string ReadFile(const std::filesystem::path& path);
// The names in a directory, sorted; empty when it does not exist.
std::vector<std::string> Entries(const std::filesystem::path& dir);

}  // namespace hardening
