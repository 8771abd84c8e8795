// Signals that ask the program to end: SIGINT, SIGTERM, SIGHUP, SIGQUIT.
//
// Without handlers SIGHUP and SIGQUIT end the process on the spot, and SDL
// turns only SIGINT and SIGTERM into a quit event, which then waits behind
// every queued event. Here each of the four is noted and the window
// library's poll reports it as a close request at once, so the main loop
// ends in order and the program removes what it made. A second of them
// before the program has ended ends it at once, by that signal, after the
// files registered in platform/system/leftover_files.h are removed: a loop
// that no longer polls, or a start-up that takes long, can still be stopped.
#pragma once

namespace platform::window {

// Installs the handlers (idempotent); the previous ones are kept. A signal
// that is ignored when this runs stays ignored.
void CatchEndSignals();
// Puts the previous handlers back.
void ReleaseEndSignals();
// The signal that asked the program to end; 0 when none came.
int EndSignal();

}  // namespace platform::window
