/*
 * Starts cube_capture as a child process with posix_spawn in a given directory, with stdin from
 * /dev/null and stdout and stderr sent to .stdout and .stderr files in that directory. It polls
 * the child until it ends or a deadline passes, then reads both files back into a RunResult. The
 * child's environment is this process's minus the entries Hidden matches, plus the caller's extra
 * entries. ScratchDirectory supplies such a directory and removes it, contents and all, when
 * destroyed; LoadPass reads a pass picture the tool wrote.
 */
#include "tests/capture/capture_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system.h"

// POSIX headers need not declare environ, so it is declared here; RunCapture walks it to build the
// child's environment.
extern char** environ;

namespace capture_test {

namespace {

bool Hidden(const char* entry) {
    // Each prefix includes the '=', so only that exact name matches: "DISPLAY=:1" is hidden,
    // "DISPLAYS=x" is not.
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    return false;
}

// A file that cannot be opened yields an empty string rather than an error.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place; on failure path_ stays empty and the
    // destructor removes nothing.
    std::string pattern = (std::filesystem::temp_directory_path() / "cube-capture-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

RunResult RunCapture(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                     int timeoutSeconds, const std::vector<std::string>& environment) {
    RunResult result;
    const std::string program = std::string(ProgramDirectory()) + "/cube_capture";
    const std::filesystem::path outPath = directory / ".stdout", errPath = directory / ".stderr";

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> argPointers;
    // These pointers point into argv's strings, so argv must outlive posix_spawn.
    for (std::string& a : argv) argPointers.push_back(a.data());
    argPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (char** entry = environ; *entry; ++entry)
        if (!Hidden(*entry)) envPointers.push_back(*entry);
    // Copied because data() on a non-const string gives the char* posix_spawn wants; the copy must
    // live until the spawn.
    std::vector<std::string> added = environment;
    for (std::string& entry : added) envPointers.push_back(entry.data());
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in order in the child, so the chdir happens before the three opens and
    // before exec.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn returns an error number instead of setting errno, hence strerror(spawned) below.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << program << ": " << std::strerror(spawned);
        return result;
    }

    // Polls every 20 ms without blocking; past the deadline the child gets SIGKILL and a blocking
    // waitpid reaps it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "cube_capture did not end within " << timeoutSeconds << " s";
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A timeout (status -1) or a death by signal leaves exitCode at -1.
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    // Output is read even after a timeout, so a failure message can show what the tool printed.
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

capture::RgbPicture LoadPass(const std::filesystem::path& dir, long pass) {
    char name[32];
    // Six zero-padded digits: pass 3 becomes "pass-000003.png".
    std::snprintf(name, sizeof name, "pass-%06ld.png", pass);
    capture::RgbPicture picture;
    std::string error;
    if (!capture::ReadPng((dir / name).string(), &picture, &error))
        ADD_FAILURE() << "cannot read " << (dir / name) << ": " << error;
    return picture;
}

}  // namespace capture_test
