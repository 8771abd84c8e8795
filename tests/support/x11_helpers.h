// What tests do to windows on an X server: find them, measure them, ask
// them to close, type at them, and take the focus away from them.
//
// Every helper takes a connection (XServer::display()) and flushes its
// requests before it returns, so the server has acted on them when the
// program under test looks next. X errors (a window that went away while
// it was being looked at) make a helper fail, not the test process.
//
// Without a window manager (the usual case under Xvfb) a top-level window
// is a child of the root with no frame: the outer size equals the client
// size and the position is where the program put it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace test_support {

using XWindowId = unsigned long;  // an X11 Window
using XKeySym = unsigned long;    // an X11 KeySym (XK_Escape, ...)

// A shown (viewable) window whose _NET_WM_NAME is exactly utf8Title,
// searched in the whole tree so a window manager's frame does not hide it.
// Polls until the timeout; nothing when no such window shows up.
std::optional<XWindowId> FindWindowByTitle(_XDisplay* display, const std::string& utf8Title,
                                           std::chrono::milliseconds timeout);

// The window's _NET_WM_NAME, UTF-8.
std::optional<std::string> WindowTitle(_XDisplay* display, XWindowId window);

// The window's WM_NAME, converted to UTF-8 from its encoding: STRING (ISO
// 8859-1) or COMPOUND_TEXT, the two the property may have. Nothing when it
// is missing or in another encoding.
std::optional<std::string> LegacyWindowTitle(_XDisplay* display, XWindowId window);

// A client area: its top-left corner in root coordinates and its size.
struct ClientArea {
    int x;
    int y;
    int width;
    int height;
};
std::optional<ClientArea> GetClientArea(_XDisplay* display, XWindowId window);

// The frame a window manager put around a window, per side, from the
// window's _NET_FRAME_EXTENTS. Nothing when the property is missing.
struct FrameExtents {
    int left;
    int right;
    int top;
    int bottom;
};
std::optional<FrameExtents> GetFrameExtents(_XDisplay* display, XWindowId window);

struct ScreenSize {
    int width;
    int height;
};
ScreenSize GetScreenSize(_XDisplay* display);

// What a window manager sends when the user clicks the close box: a
// WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
bool SendCloseRequest(_XDisplay* display, XWindowId window);

// Key presses through the XTest extension, as if typed on the keyboard:
// they reach whichever window has the focus and change the server's key
// state. False when the keysym has no key in the keymap or XTest is absent.
bool PressKey(_XDisplay* display, XKeySym keysym);
bool ReleaseKey(_XDisplay* display, XKeySym keysym);

// Moves the pointer (root coordinates) and presses or releases a pointer
// button (1 left, 2 middle, 3 right) through XTest.
bool MovePointer(_XDisplay* display, int x, int y);
// Moves the pointer count times through XTest, to and fro between (x, y)
// and points up to 100 pixels to its right, as a hand on a fast mouse
// does, without waiting for the server in between.
bool FloodPointerMotion(_XDisplay* display, int x, int y, int count);
// Whether any client has asked the server for the window's pointer motion.
bool AnyClientSelectsPointerMotion(_XDisplay* display, XWindowId window);
bool SetPointerButton(_XDisplay* display, unsigned button, bool down);

// Destroys the window, as any client of the server may.
bool DestroyWindow(_XDisplay* display, XWindowId window);

// What the server shows in a window's client area, top row first, each
// pixel 0xRRGGBB; nothing when the window cannot be read.
struct WindowPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};
std::optional<WindowPicture> ReadWindowPicture(_XDisplay* display, XWindowId window);

// Another application's window: mapped, then given the input focus. It
// keeps the focus until someone takes it; the destructor destroys it.
class FocusWindow {
public:
    explicit FocusWindow(_XDisplay* display);
    ~FocusWindow();
    FocusWindow(const FocusWindow&) = delete;
    FocusWindow& operator=(const FocusWindow&) = delete;

    XWindowId id() const { return window_; }
    // Whether the server's input focus is on this window now.
    bool HasFocus() const;

private:
    _XDisplay* display_;
    XWindowId window_ = 0;
};

}  // namespace test_support
