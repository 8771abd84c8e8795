// Files the program makes for a while and must not leave behind, removed
// also when the process ends by a signal it can catch: a second end signal
// (platform/window/end_signals.h), a fault, or any other signal whose
// default action ends the process.
//
// While a file is registered, every such signal that has no handler of its
// own and is not ignored gets one that removes the registered files (each
// only while its name still leads to the very file registered: same device
// and inode) and then lets the signal take its default course, core dump
// included. Handlers of others are left alone; the end signals' handler
// calls RemoveLeftoverFiles itself before it ends the process.
//
// What it does NOT do: outlive SIGKILL or a power cut, or follow the
// process into another working directory (a relative name is looked up
// where the process is when the signal comes).
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace platform {

constexpr int kMaxLeftoverFiles = 4;

// Registers a file just made (its name, device and inode) until
// ForgetLeftoverFile. False when kMaxLeftoverFiles are registered already
// or the name is longer than a path can be.
bool RegisterLeftoverFile(const char* path, dev_t device, ino_t inode);
// Registered files of that name are no longer removed (the caller removed
// the file, or keeps it).
void ForgetLeftoverFile(const char* path);
// Removes every registered file that still is the one registered, and
// forgets them. Async-signal-safe.
void RemoveLeftoverFiles();

// Holds back every signal that can be held while it lives, so that a file
// is made and registered with no signal in between; what came meanwhile is
// delivered when it ends.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

}  // namespace platform
