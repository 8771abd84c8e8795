/*
 * Reports a fatal failure on standard error and, when nobody reads it, also in a message box with
 * the text wrapped at spaces.
 */
#include "app/failure_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <cube/engine.h>

namespace {

// SDL's X11 box draws each line in one piece, however wide: lines of at most
// about width bytes, broken at spaces.
std::string Wrapped(const std::string& text, std::size_t width = 72) {
    std::string wrapped;
    std::size_t lineStart = 0;
    std::size_t lastSpace = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wrapped += text[i];
        if (text[i] == ' ') lastSpace = wrapped.size() - 1;
        // Once a line passes width bytes, it breaks at its last space; a word longer than width
        // stays whole, since no space lies after lineStart. With width 5, 'ab cd ef' becomes 'ab
        // cd\nef'.
        if (wrapped.size() - lineStart > width && lastSpace != std::string::npos && lastSpace > lineStart) {
            wrapped[lastSpace] = '\n';
            lineStart = lastSpace + 1;
            lastSpace = std::string::npos;
        }
    }
    return wrapped;
}

}  // namespace

// With SIGPIPE ignored, a write to a closed pipe returns an error (EPIPE) instead of ending the
// process.
void PrepareStandardStreams() { std::signal(SIGPIPE, SIG_IGN); }

std::string NoDisplayHint() {
    return "without a display, run it under an X server such as `xvfb-run -a cube_demo`, "
           "or use scripts/run, which renders headless";
}

bool StandardErrorIsRead() {
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return false;  // closed
    return isatty(STDERR_FILENO) || S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

void ReportFailure(const std::string& message, const std::string& hint) {
    std::fprintf(stderr, "cube_demo: %s\n", message.c_str());
    if (!hint.empty()) std::fprintf(stderr, "cube_demo: %s\n", hint.c_str());
    std::fflush(stderr);
    if (!StandardErrorIsRead()) ShowDisplayMessage("Cube Demo", Wrapped(message).c_str());
}
