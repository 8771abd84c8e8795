/*
 * Measures how long a started program takes to show a picture that is not black in a new top-level
 * X window. The windows present before the fork are recorded, and the parent then polls the root's
 * children about every millisecond, checking only new ones with ShowsPicture while also noticing
 * an early exit of the child. A child still running at the end is sent SIGTERM and reaped, and the
 * display is closed on every return after it is opened.
 */
#include "tools/bench/first_frame.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <set>
#include <thread>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// Returns the root's direct children, or an empty set when XQueryTree fails.
std::set<Window> TopLevelWindows(Display* display) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::set<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        windows.insert(children, children + count);
        XFree(children);
    }
    return windows;
}

// A pixel that is not black among 5 x 5 points within 60 pixels of the
// centre of the window (the cube covers them in either program).
bool ShowsPicture(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable ||
        attributes.width < 64 || attributes.height < 64)
        return false;
    // The sampled square shrinks for small windows: a 64 x 64 window gives a reach of 31, a 400 x
    // 300 window gives 60.
    const int reach = std::min(60, std::min(attributes.width, attributes.height) / 2 - 1);
    const int left = attributes.width / 2 - reach, top = attributes.height / 2 - reach;
    XImage* image = XGetImage(display, window, left, top, 2 * reach + 1, 2 * reach + 1, AllPlanes, ZPixmap);
    if (!image) return false;
    bool drawn = false;
    // Steps of reach/2 give 5 points per axis; with reach 60 the offsets are 0, 30, 60, 90 and
    // 120. Only the low 24 bits, the colour, are compared with zero.
    for (int y = 0; y <= 2 * reach && !drawn; y += reach / 2)
        for (int x = 0; x <= 2 * reach && !drawn; x += reach / 2) drawn = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return drawn;
}

// Keeps Xlib's default handler from ending the process when a listed window is destroyed before it
// is queried.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // a window that went away meanwhile

}  // namespace

double MillisecondsToFirstFrame(char** argv, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *error = "no X display to watch for the first frame (DISPLAY)";
        return -1;
    }
    XSetErrorHandler(&IgnoreErrors);
    const std::set<Window> before = TopLevelWindows(display);
    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        // If execvp fails, the child exits with 127, and the parent sees that through waitpid as
        // the program ending before a frame.
        execvp(argv[0], argv);
        _exit(127);
    }
    double milliseconds = -1;
    // A failed fork leaves child negative, so the loop is skipped and the error below says the
    // program could not start.
    while (child > 0 && Clock::now() - start < std::chrono::seconds(20)) {
        for (Window window : TopLevelWindows(display)) {
            // Windows that existed before the start are skipped, so only windows created
            // afterwards can count.
            if (before.count(window) || !ShowsPicture(display, window)) continue;
            milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            break;
        }
        if (milliseconds >= 0) break;
        int status = 0;
        // WNOHANG keeps the poll from blocking; a child reaped here needs no kill and gets its own
        // error.
        if (waitpid(child, &status, WNOHANG) == child) {
            *error = std::string(argv[0]) + " ended before it showed a frame";
            XCloseDisplay(display);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached after a frame was seen or after 20 s; either way the program is stopped and reaped
    // so it does not outlive the measurement.
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    XCloseDisplay(display);
    if (child <= 0) *error = std::string("cannot start ") + argv[0];
    else if (milliseconds < 0) *error = std::string(argv[0]) + " showed no frame within 20 s";
    return milliseconds;
}

}  // namespace bench
