#include "platform/system/leftover_files.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Fixed storage: the signal handler reads it, and may not allocate.
struct Leftover {
    volatile sig_atomic_t used = 0;
    char path[PATH_MAX] = {};
    dev_t device = 0;
    ino_t inode = 0;
};
Leftover leftovers[kMaxLeftoverFiles];
bool handlersInstalled = false;

// Signals whose default action ends the process and that a handler can
// catch (SIGKILL and SIGSTOP cannot be caught; SIGCHLD, SIGCONT, SIGURG and
// SIGWINCH do not end it).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                  SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                  SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR, SIGSYS};

void OnEndingSignal(int signal) {
    const int saved = errno;
    RemoveLeftoverFiles();
    // The default action now: for a fault, once this handler returns and
    // the faulting instruction runs again; for the others, at once.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    errno = saved;
}

void TakeOver(int signal) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL)
        return;  // someone else's handler, or ignored
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void InstallHandlers() {
    if (handlersInstalled) return;
    for (int signal : kEndingSignals) TakeOver(signal);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) TakeOver(signal);
    handlersInstalled = true;
}

}  // namespace

bool RegisterLeftoverFile(const char* path, dev_t device, ino_t inode) {
    if (path == nullptr || std::strlen(path) >= PATH_MAX) return false;
    SignalsHeld held;
    InstallHandlers();
    for (Leftover& leftover : leftovers) {
        if (leftover.used) continue;
        std::strcpy(leftover.path, path);
        leftover.device = device;
        leftover.inode = inode;
        leftover.used = 1;
        return true;
    }
    return false;
}

void ForgetLeftoverFile(const char* path) {
    if (path == nullptr) return;
    SignalsHeld held;
    for (Leftover& leftover : leftovers)
        if (leftover.used && std::strcmp(leftover.path, path) == 0) leftover.used = 0;
}

void RemoveLeftoverFiles() {
    for (Leftover& leftover : leftovers) {
        if (!leftover.used) continue;
        struct stat info {};
        if (lstat(leftover.path, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == leftover.device &&
            info.st_ino == leftover.inode)
            unlink(leftover.path);
        leftover.used = 0;
    }
}

SignalsHeld::SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
}

SignalsHeld::~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace platform
