// Names created in directories while a test runs a program (inotify): shows
// where a program wrote, also files it removed again before it ended.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace hardening {

class DirectoryWatch {
public:
    // Watches dir for names created in it, or also for files written and
    // closed when closedToo is set. ok() is false when inotify refused.
    explicit DirectoryWatch(const std::filesystem::path& dir, bool closedToo = false);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    bool ok() const { return fd_ >= 0 && watch_ >= 0; }
    // Every name created since the last call (or the start), in order.
    std::vector<std::string> Created();
    // Waits up to timeout for a file of that name to be written and closed
    // (needs closedToo); names created meanwhile are kept for Created().
    bool WaitForClosed(const std::string& name, std::chrono::milliseconds timeout);

private:
    // Reads what has arrived, waiting up to timeout for the first event.
    void Read(std::chrono::milliseconds timeout);

    int fd_ = -1;
    int watch_ = -1;
    std::vector<std::string> created_;
    std::vector<std::string> closed_;
};

}  // namespace hardening
