// The runtime's window library: the display window and its event poll.
//
// Built on SDL2. Windows are OpenGL-capable SDL windows; the GL device makes
// its context on them. Titles are given in Windows-1252 and shown as UTF-8.
// One thread (the main thread) uses all of this. SetWindowTextA and
// DestroyWindow carry the names of the Win32 calls that do the same on
// Windows, where the engine calls those (platform/win32).
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// The name by which desktops tie the program's windows to its launcher
// (X11's WM_CLASS, instance and class alike; Wayland's app_id): the name of
// its desktop entry without ".desktop". Call it before the first window
// opens; SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS set by the user
// win. Without it the windows carry the executable's name.
void SetApplicationId(const char* id);

// Opens and shows a top-level window whose client area is width x height.
// style is a WS_ combination: WS_POPUP gives a borderless window, WS_THICKFRAME
// a sizeable one. centred: the outer size (with the window manager's frame,
// when one frames it) is limited to the screen and the window centred on it;
// otherwise it is placed at (x, y). Returns null when no window can be opened
// (no display, or only a driver of SDL's that shows nothing and that the user
// did not ask for in SDL_VIDEODRIVER); WindowErrorText() then says why and
// names the displays it looked for. A Wayland compositor that SDL cannot
// use (one without a seat) is left aside for the X server.
HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title);
// Keeps the window above all others at (x, y) with the given client size.
void SetWindowTopmost(HWND window, int x, int y, int width, int height);
void SetWindowTextA(HWND window, LPCSTR title);
// The window's icon, width x height pixels of 32-bit ARGB, top row first;
// the pixels are copied. On X11 it is the window's _NET_WM_ICON, which task
// bars and window switchers show; a Wayland desktop shows the icon of the
// desktop entry that SetApplicationId names instead.
void SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb);
// Closes the window; its handle must not be used afterwards.
void DestroyWindow(HWND window);
// Current client size in pixels.
void GetClientSize(HWND window, int* width, int* height);
// Size of the screen the windows open on; false when there is no display.
bool GetScreenSize(int* width, int* height);

// Never waits. Returns an event queued earlier by the window library, else
// removes one message from the queue and returns what handling it gave: 16
// (WM_CLOSE) for a close request of a window (the window stays open), or a
// non-zero number for any other message; 0 when the queue is empty.
// Events that come in streams and that nothing reads (pointer motion, the
// window's moves, sizes and repaints, joystick axes) are dropped on the way
// and count as no message. 16 also comes, ahead of the queue, once SIGINT,
// SIGTERM, SIGHUP or SIGQUIT arrived or DisplayFailureText() is set.
int PollWindowEvent();

// Why the last OpenWindow or display query failed, for a person to read.
const char* WindowErrorText();

// Why the display cannot be used any more, for a person: the connection to
// the X server or the Wayland compositor broke, the X server refused a
// request, or the window was destroyed. Empty while all is well.
const char* DisplayFailureText();
// Checks (one round trip) that the window still exists: a window destroyed
// by another program never presents again. When it is gone,
// DisplayFailureText() says so.
bool WindowStillExists(HWND window);

// Shows a message box with the text (UTF-8) and an OK button on the display
// the windows were opened on, and waits until the user dismisses it. False,
// at once, when there is no such display (none could be opened, or it went
// away) or the box could not be shown.
bool ShowErrorMessageBox(const char* utf8Title, const char* utf8Text);

// Ends the window library: closes every window and shuts SDL down (after a
// display failure it leaves both to the end of the process).
void ShutdownWindows();
