// The runtime's window library on Windows: Win32 windows of a class of its
// own, created with the ANSI calls (titles are Windows-1252 as they are),
// and their one-message poll (platform/win32/window.cpp). The engine sets a
// title with SetWindowTextA and closes a window with DestroyWindow, the
// system's own calls. One thread (the main thread) uses all of this.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Names the program to the shell (its AppUserModelID), by which the task bar
// groups its windows. Call it before the first window opens.
void SetApplicationId(const char* id);

// Opens and shows a top-level window whose client area is width x height,
// with the given WS_ style and no extended style. centred: the outer size
// (AdjustWindowRectEx) is limited to the screen and the window centred on
// it; otherwise it is placed at (x, y). Returns null when no window can be
// opened, or when the graphics runtime the device needs (d3dx9_43.dll) is
// missing; WindowErrorText() then says why.
HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title);
// Keeps the window above all others at (x, y) with the given client size.
void SetWindowTopmost(HWND window, int x, int y, int width, int height);
// The window's icon, width x height pixels of 32-bit ARGB, top row first;
// the pixels are copied.
void SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb);
// Current client size in pixels.
void GetClientSize(HWND window, int* width, int* height);
// Size of the primary screen.
bool GetScreenSize(int* width, int* height);

// Never waits. Returns an event queued earlier by the window library, else
// removes at most one message from the thread's queue (PeekMessageA with
// PM_REMOVE | PM_NOYIELD), translates and dispatches it, and returns the
// event its window procedure queued, else the message's own number; 0 when
// the queue is empty. The window procedure turns WM_CLOSE of a window into
// the event 16 and does not pass it on, so the window stays open. 16 also
// comes, ahead of the queue, once the console asked the program to end
// (Ctrl+C, Ctrl+Break, its window closed) or DisplayFailureText() is set.
int PollWindowEvent();

// Why the last OpenWindow failed, for a person to read (UTF-8).
const char* WindowErrorText();

// Why the display cannot be used any more, for a person: the window was
// destroyed by someone else. Empty while all is well.
const char* DisplayFailureText();
// Whether the window still exists; when it is gone, DisplayFailureText()
// says so.
bool WindowStillExists(HWND window);

// Shows a message box with the text (UTF-8) and an OK button, and waits
// until the user dismisses it. False when it could not be shown.
bool ShowErrorMessageBox(const char* utf8Title, const char* utf8Text);

// Ends the window library: destroys the windows it opened that are left and
// unregisters its window class.
void ShutdownWindows();
