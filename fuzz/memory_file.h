// A file whose bytes live in memory (memfd), reachable by a path, for code
// that opens files by name: the AVI module reads "/proc/self/fd/N" like any
// other file, and nothing is left on disk if the process dies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fuzz {

class MemoryFile {
public:
    MemoryFile();
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // False when no memory file could be made (path() is then empty).
    bool ok() const { return fd_ >= 0; }
    // Replaces the whole content with bytes; false when it could not.
    bool Write(std::span<const std::uint8_t> bytes);
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace fuzz
