#include "app/clip_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <cube/engine.h>

#include "app/program_name.h"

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

// Holds back every signal that can be held while it lives; what came
// meanwhile is delivered when it ends.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// Makes a file with make() (which returns its descriptor and may fill in
// its name) and hands it to the engine to be removed if the process ends
// abruptly, with no signal in between: from here on no end leaves it behind.
template <class Make>
int MakeRegistered(std::string& path, Make make) {
    SignalsHeld held;
    const int fd = make();
    if (fd >= 0) AddCleanupFile(path.c_str(), fd);
    return fd;
}

void Remove(const std::string& path) {
    unlink(path.c_str());
    DropCleanupFile(path.c_str());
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
                 ProgramName(), std::strerror(errno));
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
    if (file.created) DropCleanupFile(file.path.c_str());
    file = {};
}
