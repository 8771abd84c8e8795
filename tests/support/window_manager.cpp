#include "tests/support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/x11_property.h"

#include <thread>

namespace test_support {
namespace {

// Whether a window manager has named its check window on the root.
bool Managed(Display* display) {
    const auto check = ReadProperty<long>(display, DefaultRootWindow(display),
                                          XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 1);
    return check && check->size() == 1;
}

}  // namespace

WindowManager::WindowManager(const XServer& server, std::chrono::milliseconds startTimeout) {
    if (!server.running()) {
        error_ = "no X server";
        return;
    }
    // No session manager to look for; its chatter stays out of the test's output.
    if (!process_.Start({"/bin/sh", "-c", "exec openbox --sm-disable >/dev/null 2>&1"},
                        {{"DISPLAY", server.displayName()}})) {
        error_ = "cannot start openbox";
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (!Managed(server.display())) {
        if (!process_.running()) {
            error_ = "openbox ended at once (is the openbox package installed?)";
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "openbox did not take the screen in time";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace test_support
