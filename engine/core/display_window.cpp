// The display window as a program sees it: its title, its messages and
// whether it is still there. The window library (platform/window.h) does
// the work.
#include "engine/core/core.h"
#include "platform/window.h"

int SetDisplayTitle(const char* title) {
    if (EngineState.DisplayWindow == nullptr || !DisplayOpen()) return 0;
    SetWindowTextA(EngineState.DisplayWindow, title ? title : "");
    return 1;
}

int PollDisplayEvent() { return PollWindowEvent(); }

int CheckDisplay() {
    const EngineRecord& e = EngineState;
    if (!DisplayOpen()) return 0;
    if (*DisplayFailureText() != '\0') return 0;
    // Presenting works: the window is there. A Present that fails because
    // the window is gone never recovers, so only then is the server asked.
    if (e.DeviceLost == S_OK) return 1;
    return WindowStillExists(e.DisplayWindow) ? 1 : 0;
}

const char* GetDisplayErrorText() {
    if (const char* failure = DisplayFailureText(); *failure != '\0') return failure;
    return DisplayOpen() ? "" : WindowErrorText();
}
