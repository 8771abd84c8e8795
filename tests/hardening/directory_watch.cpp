/*
 * Collects inotify events for one directory into two name lists. Read waits up to a timeout and
 * then drains every pending event; Created returns and empties the created list without waiting;
 * WaitForClosed reads in slices of at most 100 ms until the name appears among closed files or the
 * deadline passes. The closed list is never emptied, so a name once seen keeps matching.
 */
#include "tests/hardening/directory_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace hardening {

DirectoryWatch::DirectoryWatch(const std::filesystem::path& dir, bool closedToo)
    : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, dir.c_str(), IN_CREATE | (closedToo ? IN_CLOSE_WRITE : 0));
}

DirectoryWatch::~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
}

void DirectoryWatch::Read(std::chrono::milliseconds timeout) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, int(timeout.count())) <= 0) return;
    alignas(inotify_event) char buffer[16384];
    // The descriptor is non-blocking, so reads repeat until nothing is left, draining all queued
    // events after one poll.
    for (;;) {
        const ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (event->mask & IN_CREATE) created_.push_back(name);
            if (event->mask & IN_CLOSE_WRITE) closed_.push_back(name);
            // Each record is the fixed header plus len bytes of padded name, so the next record
            // starts that far on.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}

std::vector<std::string> DirectoryWatch::Created() {
    Read(std::chrono::milliseconds(0));
    return std::exchange(created_, {});
}

bool DirectoryWatch::WaitForClosed(const std::string& name, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::find(closed_.begin(), closed_.end(), name) != closed_.end()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        Read(std::min(left, std::chrono::milliseconds(100)));
    }
}

}  // namespace hardening
