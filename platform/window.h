// The runtime's window library: the display window and its event poll.
//
// Built on SDL2. Windows are OpenGL-capable SDL windows; the GL device makes
// its context on them. Titles are given in Windows-1252 and shown as UTF-8.
// One thread (the main thread) uses all of this.
#pragma once

#include "platform/win_types.h"

// Opens and shows a top-level window whose client area is width x height.
// style is a WS_ combination: WS_POPUP gives a borderless window, WS_THICKFRAME
// a sizeable one. centred: the outer size is limited to the screen and the
// window centred on it; otherwise it is placed at (x, y). Returns null when
// no window can be opened (no display); WindowErrorText() then says why.
HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title);
// Keeps the window above all others at (x, y) with the given client size.
void SetWindowTopmost(HWND window, int x, int y, int width, int height);
void SetWindowTextA(HWND window, LPCSTR title);
// Closes the window; its handle must not be used afterwards.
void CloseWindow(HWND window);
// Current client size in pixels.
void GetClientSize(HWND window, int* width, int* height);
// Size of the screen the windows open on; false when there is no display.
bool GetScreenSize(int* width, int* height);

// Never waits. Returns an event queued earlier by the window library, else
// removes one message from the queue and returns what handling it gave: 16
// (WM_CLOSE) for a close request of a window (the window stays open), or a
// non-zero number for any other message; 0 when the queue is empty.
int PollWindowEvent();

// Why the last OpenWindow or display query failed, for a person to read.
const char* WindowErrorText();

// Ends the window library: closes every window and shuts SDL down.
void ShutdownWindows();
