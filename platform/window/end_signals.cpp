/*
 * Turns the four end signals into a flag the window library can poll. OnEndSignal records the
 * first one in endSignal, which EndSignal reads. Any second one ends the process by its default
 * action. CatchEndSignals saves the previous handlers into previous before installing its own,
 * ReleaseEndSignals puts them back, and installed keeps either from running twice in a row.
 */
#include "platform/window/end_signals.h"

#include <signal.h>

#include <iterator>

#include "platform/system/leftover_files.h"

namespace platform::window {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile sig_atomic_t endSignal = 0;
bool installed = false;
struct sigaction previous[std::size(kEndSignals)];

// Any of the four counts as the second one, not only a repeat of the first. Without SA_NODEFER the
// signal being handled stays blocked, so the raised one takes its default action once this
// returns.
void OnEndSignal(int signal) {
    if (endSignal != 0) {
        // Asked twice: the default action, now, leaving no file behind.
        RemoveLeftoverFiles();
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    endSignal = signal;
}

}  // namespace

void CatchEndSignals() {
    if (installed) return;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls restart instead of failing with EINTR, so a noted signal disturbs
    // nothing until the poll reports it.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        sigaction(kEndSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start stays ignored (nohup, a shell's
        // background job).
        if (previous[i].sa_handler != SIG_IGN) sigaction(kEndSignals[i], &action, nullptr);
    }
    installed = true;
}

void ReleaseEndSignals() {
    if (!installed) return;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) sigaction(kEndSignals[i], &previous[i], nullptr);
    installed = false;
}

int EndSignal() { return endSignal; }

}  // namespace platform::window
