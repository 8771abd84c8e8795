/*
 * Makes one memfd per object, reachable as /proc/self/fd/N, and replaces its whole content on each
 * Write.
 */
#include "fuzz/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace fuzz {

MemoryFile::MemoryFile() : fd_(memfd_create("fuzz-input", MFD_CLOEXEC)) {
    if (fd_ >= 0) path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() {
    if (fd_ >= 0) close(fd_);
}

bool MemoryFile::Write(std::span<const std::uint8_t> bytes) {
    // Truncating first drops the tail of a longer earlier input.
    if (fd_ < 0 || ftruncate(fd_, 0) != 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write fails the call rather than looping forever.
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace fuzz
