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

int SetDisplayAppId(const char* id) {
    if (id == nullptr || *id == '\0' || DisplayOpen()) return 0;
    SetApplicationId(id);
    return 1;
}

int SetDisplayIcon(int width, int height, const std::uint32_t* argb) {
    if (!DisplayOpen() || EngineState.DisplayWindow == nullptr) return 0;
    if (argb == nullptr || width <= 0 || height <= 0) return 0;
    SetWindowIcon(EngineState.DisplayWindow, width, height, argb);
    return 1;
}

int ShowDisplayMessage(const char* title, const char* text) {
    return ShowErrorMessageBox(title ? title : "", text ? text : "") ? 1 : 0;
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
