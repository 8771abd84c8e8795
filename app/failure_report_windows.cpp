// On Windows a program of the window subsystem has no console of its own:
// started from a console it writes there, started from the desktop nowhere.
// A failure that ends it is shown in a message box in any case, as the
// system shows its own (a missing library, for one), and also written to
// standard error where there is one.
#include "app/failure_report.h"

#include <windows.h>

#include <cstdio>

#include <cube/engine.h>

#include "app/program_name.h"

namespace {

bool Usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

void PrepareStandardStreams() {
    // Handles given by whoever started the program (a redirection, a pipe,
    // Wine's terminal) are kept; without them, the console of the program
    // that started this one, if any, takes the output.
    if (Usable(GetStdHandle(STD_ERROR_HANDLE)) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

std::string NoDisplayHint() { return {}; }

bool StandardErrorIsRead() {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    return Usable(error) && GetFileType(error) != FILE_TYPE_UNKNOWN;
}

void ReportFailure(const std::string& message, const std::string& hint) {
    std::fprintf(stderr, "%s: %s\n", ProgramName(), message.c_str());
    if (!hint.empty()) std::fprintf(stderr, "%s: %s\n", ProgramName(), hint.c_str());
    std::fflush(stderr);
    ShowDisplayMessage("Cube Demo", message.c_str());
}
