#include "app/clip_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/leftover_files.h"

namespace {

constexpr const char* kClipName = "output.avi";

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= std::size_t(n);
    }
    return true;
}

// Makes a file with make() (which returns its descriptor and may fill in
// its name) and registers it to be removed if a signal ends the process,
// with no signal in between: from here on no end leaves it behind.
template <class Make>
int MakeRegistered(std::string& path, Make make) {
    platform::SignalsHeld held;
    const int fd = make();
    struct stat info {};
    if (fd >= 0 && fstat(fd, &info) == 0) platform::RegisterLeftoverFile(path.c_str(), info.st_dev, info.st_ino);
    return fd;
}

void Remove(const std::string& path) {
    unlink(path.c_str());
    platform::ForgetLeftoverFile(path.c_str());
}

// Fills a freshly created file and says which file it is; a short write (a
// full disk) removes it.
bool Fill(int fd, const std::string& path, const void* data, std::size_t size, ClipFile* made) {
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    const bool ok = WriteAll(fd, data, size);
    const bool closed = close(fd) == 0;
    if (known && ok && closed) {
        *made = {path, true, info.st_dev, info.st_ino};
        return true;
    }
    Remove(path);
    return false;
}

std::string TemporaryDirectory() {
    const char* dir = getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

}  // namespace

ClipFile UnpackClip(const void* data, std::size_t size) {
    // Exclusive creation: an existing file, or a link of that name (even a
    // dangling one), makes this fail instead of being written through.
    ClipFile made;
    std::string name = kClipName;
    const int fd =
        MakeRegistered(name, [&] { return open(kClipName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644); });
    if (fd >= 0 && Fill(fd, name, data, size, &made)) return made;

    made = UnpackClipCopy(data, size);
    if (made.created) return made;
    std::fprintf(stderr, "%s: cannot unpack the video clip (%s); the cube shows no video\n",
                 program_invocation_short_name, std::strerror(errno));
    return {};
}

ClipFile UnpackClipCopy(const void* data, std::size_t size) {
    ClipFile made;
    std::string path = TemporaryDirectory() + "/cube-clip-XXXXXX.avi";
    const int fd = MakeRegistered(path, [&] { return mkstemps(path.data(), 4); });
    if (fd >= 0 && Fill(fd, path, data, size, &made)) return made;
    return {};
}

void RemoveClip(ClipFile& file) {
    struct stat info {};
    if (file.created && !file.path.empty() && lstat(file.path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_dev == file.device && info.st_ino == file.inode)
        unlink(file.path.c_str());
    if (file.created) platform::ForgetLeftoverFile(file.path.c_str());
    file = {};
}
