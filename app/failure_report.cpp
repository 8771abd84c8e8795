#include "app/failure_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/window.h"

bool StandardErrorIsRead() {
    struct stat status {};
    if (fstat(STDERR_FILENO, &status) != 0) return false;  // closed
    return isatty(STDERR_FILENO) || S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

void ReportFailure(const std::string& message, const std::string& hint) {
    std::fprintf(stderr, "cube_demo: %s\n", message.c_str());
    if (!hint.empty()) std::fprintf(stderr, "cube_demo: %s\n", hint.c_str());
    std::fflush(stderr);
    if (!StandardErrorIsRead()) ShowErrorMessageBox("Cube Demo", message.c_str());
}
