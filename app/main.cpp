// The cube demo: runs until Escape or a close request, then exits with 0.
#include <string>

#include "app/command_line.h"
#include "app/demo.h"
#include "app/demo_icon.h"
#include "app/failure_report.h"

int main(int argc, char** argv) {
    // A reader of stderr or stdout that went away makes a write fail, not
    // end the program: it still ends in order, with its own exit code.
    PrepareStandardStreams();
    if (const auto exitCode = HandleCommandLine(argc, argv)) return *exitCode;

    // The name of the desktop entry, so that docks and task bars tie the
    // window to "Cube Demo".
    SetDisplayAppId("cube-demo");
    std::string reason;
    if (!OpenDemoDisplay(&reason)) {
        ReportFailure("cannot open the display: " + reason, NoDisplayHint());
        CloseDisplay();
        return 1;
    }
    const DemoIcon icon = LoadDemoIcon();
    SetDisplayIcon(icon.width, icon.height, icon.argb.data());
    Demo demo{};
    StartDemo(demo);
    while (DemoPass(demo)) {
    }
    EndDemo(demo);
    // The loop also ends when the display went away; that is a failure.
    const std::string failure = GetDisplayErrorText();
    if (!failure.empty()) ReportFailure("the display went away: " + failure);
    CloseDisplay();
    return failure.empty() ? 0 : 1;
}
