// A display lost while the program starts up: the one way it then ends.
//
// Start-up lasts from the window library's first use (EnsureVideo) to its
// first event poll: the window and its GL context are made in that time,
// inside SDL and the GL driver, which do not survive a dead connection (a
// crash in the driver, or Xlib's own exit without a word). A display lost
// then ends the process at once: EndForLostDisplay. Once the program polls,
// the poll reports a lost display as a close request and the program ends
// in order by itself (DisplayFailureText), as it does for a window gone.
//
// The X11 side calls EndForLostDisplay from its connection-loss handler;
// any other display connection (a Wayland compositor's) does the same from
// its own, while StartingUp(). During start-up a crash (SIGSEGV, SIGBUS)
// while the X server named by DISPLAY no longer takes connections is taken
// for the loss it is; any other crash stays a crash.
#pragma once

namespace platform::window {

// Removes the files the program must not leave behind (platform/system/
// leftover_files.h), writes "<program>: the display went away: <why>" to
// stderr and exits with 1, without exit handlers: the libraries whose calls
// were under way cannot be trusted to end. Async-signal-safe.
[[noreturn]] void EndForLostDisplay(const char* why);

// Marks the start of start-up (idempotent until EndStartUp) and guards it
// against a crash caused by a lost X server.
void BeginStartUp();
// The program polls for events: start-up is over, the guard goes.
void EndStartUp();
bool StartingUp();

}  // namespace platform::window
