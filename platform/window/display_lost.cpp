#include "platform/window/display_lost.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "platform/system/leftover_files.h"

namespace platform::window {
namespace {

// Read by the crash handler and by the Wayland connection's watcher thread
// (lock-free, so safe in a signal handler).
std::atomic<int> startingUp{0};
struct sigaction previousSegv, previousBus;

// Where the local X server named by DISPLAY takes connections (Linux: an
// abstract socket, and a socket file of the same name), and what to say when
// it is gone; made before any crash, since a signal handler may not allocate.
struct ServerSockets {
    sockaddr_un abstract{}, file{};
    socklen_t abstractLength = 0, fileLength = 0;  // 0: none to try
    char lost[128] = {};
};
ServerSockets server;

// The Wayland compositor the window library found usable as start-up began:
// its socket file, and what to say when it is gone.
struct CompositorSocket {
    sockaddr_un address{};
    socklen_t length = 0;  // 0: none to try
    char lost[160] = {};
};
CompositorSocket compositor;

void PrepareCompositorSocket(const char* path, const char* name) {
    compositor = {};
    if (path == nullptr || std::strlen(path) >= sizeof compositor.address.sun_path) return;
    compositor.address.sun_family = AF_UNIX;
    std::strcpy(compositor.address.sun_path, path);
    compositor.length = socklen_t(offsetof(sockaddr_un, sun_path) + std::strlen(path) + 1);
    std::snprintf(compositor.lost, sizeof compositor.lost, "the connection to the Wayland compositor \"%s\" broke",
                  name);
}

void PrepareServerSockets() {
    server = {};
    const char* name = getenv("DISPLAY");
    if (name == nullptr) return;
    // ":N", ":N.S" or "unix:N..." name a local server; others cannot be probed.
    const char* number = name[0] == ':' ? name + 1 : std::strncmp(name, "unix:", 5) == 0 ? name + 5 : nullptr;
    if (number == nullptr || *number < '0' || *number > '9') return;
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", std::atoi(number));
    server.file.sun_family = server.abstract.sun_family = AF_UNIX;
    std::strcpy(server.file.sun_path, path);
    std::strcpy(server.abstract.sun_path + 1, path);  // a leading 0: abstract
    server.fileLength = socklen_t(offsetof(sockaddr_un, sun_path) + std::strlen(path) + 1);
    server.abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(path));
    std::snprintf(server.lost, sizeof server.lost, "the connection to the X server \"%s\" broke", name);
}

bool Refuses(const sockaddr_un& address, socklen_t length) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool refused = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    close(fd);
    return refused;
}

// What is gone of the displays the program may be starting up on: the
// local X server (it takes no connection on either of its sockets) or the
// compositor (its socket refuses); null when both are there.
const char* DisplayGone() {
    if (server.fileLength != 0 && Refuses(server.abstract, server.abstractLength) &&
        Refuses(server.file, server.fileLength))
        return server.lost;
    if (compositor.length != 0 && Refuses(compositor.address, compositor.length)) return compositor.lost;
    return nullptr;
}

// An ending server drops its clients' connections before it closes its own
// sockets, and on a busy machine a crash on the dropped connection can come
// in between: the display is given up to a second to finish going.
const char* DisplayGoneSoon() {
    if (server.fileLength == 0 && compositor.length == 0) return nullptr;
    for (int waited = 0; waited < 100; ++waited) {
        if (const char* lost = DisplayGone()) return lost;
        const timespec step{0, 10 * 1000 * 1000};
        nanosleep(&step, nullptr);
    }
    return DisplayGone();
}

void Write(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= std::size_t(written);
    }
}

// A crash in start-up: the display's loss when its server is gone (the GL
// driver reads replies a dead connection never gave); else a crash as
// before, once the handler that was there is back and the fault repeats.
void OnCrash(int signal) {
    const int saved = errno;
    if (startingUp) {
        if (const char* lost = DisplayGoneSoon()) EndForLostDisplay(lost);
    }
    RemoveLeftoverFiles();
    sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
    errno = saved;
}

}  // namespace

void EndForLostDisplay(const char* why) {
    RemoveLeftoverFiles();
    Write(program_invocation_short_name);
    Write(": the display went away: ");
    Write(why);
    Write("\n");
    _exit(1);
}

void BeginStartUp(const char* compositorSocket, const char* compositorName) {
    if (startingUp) return;
    PrepareServerSockets();
    PrepareCompositorSocket(compositorSocket, compositorName);
    struct sigaction guard {};
    guard.sa_handler = OnCrash;
    sigemptyset(&guard.sa_mask);
    sigaction(SIGSEGV, &guard, &previousSegv);
    sigaction(SIGBUS, &guard, &previousBus);
    startingUp = 1;
}

void EndStartUp() {
    if (!startingUp) return;
    startingUp = 0;
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
}

bool StartingUp() { return startingUp != 0; }

}  // namespace platform::window
