// Opens a file for reading only when it is a regular file, and never blocks:
// a FIFO, device, directory or socket named where a file is expected is
// refused with the reason instead of hanging in open() or read(), and no
// byte is taken from it. The type is checked once, on the opened descriptor
// (O_NONBLOCK, then fstat), so the file cannot be swapped between the check
// and the reads. Used by the AVI module and by the capture tool.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

// What st_mode names, for a person: "a directory", "a FIFO", ...
inline const char* FileKind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

struct OpenedFile {
    int fd = -1;              // O_RDONLY, close-on-exec; -1 when refused
    std::uint64_t size = 0;   // at the time of opening
    std::string why;          // when refused: the reason, for a person
};

// The caller owns the descriptor and closes it.
inline OpenedFile OpenRegularFile(const char* path) {
    OpenedFile file;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): name its kind, which
        // says more than the error does.
        struct stat info {};
        if (error == ENXIO && stat(path, &info) == 0 && !S_ISREG(info.st_mode))
            file.why = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        else
            file.why = std::strerror(error);
        return file;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        file.why = std::strerror(errno);
        close(fd);
        return file;
    }
    if (!S_ISREG(info.st_mode)) {
        file.why = std::string("it is ") + FileKind(info.st_mode) + ", not a regular file";
        close(fd);
        return file;
    }
    file.fd = fd;
    file.size = std::uint64_t(info.st_size);
    return file;
}

}  // namespace platform
