// The cube demo: runs until Escape or a close request, then exits with 0.
#include <csignal>
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/demo.h"
#include "platform/window.h"

int main(int argc, char** argv) {
    // A reader of stderr or stdout that went away makes a write fail, not
    // end the program: it still ends in order, with its own exit code.
    std::signal(SIGPIPE, SIG_IGN);
    if (const auto exitCode = HandleCommandLine(argc, argv)) return *exitCode;

    std::string reason;
    if (!OpenDemoDisplay(&reason)) {
        std::fprintf(stderr,
                     "cube_demo: cannot open the display: %s\n"
                     "cube_demo: without a display, run it under an X server such as `xvfb-run -a cube_demo`, "
                     "or use scripts/run, which renders headless\n",
                     reason.c_str());
        ShutdownWindows();
        return 1;
    }
    Demo demo{};
    StartDemo(demo);
    while (DemoPass(demo)) {
    }
    EndDemo(demo);
    // The loop also ends when the display went away; that is a failure.
    const std::string failure = DisplayFailureText();
    ShutdownWindows();
    if (!failure.empty()) {
        std::fprintf(stderr, "cube_demo: the display went away: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
