// Runs the capture tool as users run it, in a scratch directory of its own,
// and keeps what it printed and wrote.
//
// The child gets this process's environment without DISPLAY, WAYLAND_DISPLAY
// and SDL_VIDEODRIVER: the tool has to find its headless way by itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/capture/png_file.h"

namespace capture_test {

struct RunResult {
    int exitCode = -1;  // -1: killed, timed out or not started
    std::string out;    // what it printed on stdout
    std::string err;    // and on stderr
};

// A fresh directory under the temporary directory, removed with the object.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Runs cube_capture (beside the test program) with the arguments, in the
// directory, for at most timeoutSeconds. environment: NAME=VALUE entries
// added to what the child gets (a display for a run in a window).
RunResult RunCapture(const std::vector<std::string>& arguments, const std::filesystem::path& directory,
                     int timeoutSeconds = 240, const std::vector<std::string>& environment = {});

// The picture the tool wrote for a pass into dir; an empty picture (and a
// test failure) when it cannot be read.
capture::RgbPicture LoadPass(const std::filesystem::path& dir, long pass);

}  // namespace capture_test
