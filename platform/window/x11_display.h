// The X11 side of the window library: what SDL leaves to Xlib's defaults
// or does not do.
//
// - Connections. Xlib ends the process (exit 1) when a connection breaks
//   (the server went away, or killed us as a client) and when an X error
//   reaches no handler of its own. WatchConnection puts handlers in place
//   that record what happened and return, so the program ends in order and
//   removes what it made; Failure() says why for a person.
// - Titles. SDL writes the title's UTF-8 bytes into WM_NAME, whose type
//   STRING means ISO 8859-1; SetLegacyTitle writes it there properly.
// - The frame. A window manager's frame adds to the window's outer size,
//   which is what gets centred; FrameExtents asks for the frame's size
//   before the window is shown and reads it afterwards.
//
// What it does NOT do: talk to SDL (the caller hands in SDL's connection and
// window), or keep a window manager from moving a window afterwards.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct _XDisplay;

namespace platform::window::x11 {

using WindowId = unsigned long;  // an X11 Window

// Puts the handlers of broken connections and unhandled X errors in place
// for every connection, before any is opened: during start-up a broken one
// ends the program with the reason (display_lost.h), never by Xlib's exit.
void CatchConnectionLoss();
// Handles broken connections and unhandled X errors of this connection by
// recording them instead of ending the process. Safe to call more than once.
void WatchConnection(_XDisplay* display);
// Empty while every watched connection works; otherwise what went wrong.
const std::string& Failure();

// Stops the server from sending the window's pointer motion at all: the
// mouse device reads the pointer's state when it needs it, so motion events
// would only be read and thrown away, a million of them for a fast mouse or
// a flood of synthetic ones, between the program and a close request.
void IgnorePointerMotion(_XDisplay* display, WindowId window);

// WM_NAME as ISO 8859-1 (type STRING), or as COMPOUND_TEXT when a character
// does not fit; _NET_WM_NAME (UTF-8) is SDL's.
void SetLegacyTitle(_XDisplay* display, WindowId window, const std::string& utf8);

// The window manager's frame around a window, in pixels per side.
struct Frame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// Before the window is mapped: asks a window manager that offers it
// (_NET_REQUEST_FRAME_EXTENTS) for the frame it will give the window, and
// waits up to timeout for the answer. Nothing when no window manager runs,
// none offers the request, or none answered in time.
std::optional<Frame> RequestFrameExtents(_XDisplay* display, WindowId window, std::chrono::milliseconds timeout);
// After the window is mapped: its frame, from _NET_FRAME_EXTENTS or else
// from the geometry of the window manager's window around it. Nothing
// when the window has no frame (no window manager).
std::optional<Frame> FrameExtents(_XDisplay* display, WindowId window);

// Moves a top-level window so that the outer corner of its frame is at
// (x, y): what a window manager does with a move of a window whose gravity
// is the default, north-west.
void MoveOuterCorner(_XDisplay* display, WindowId window, int x, int y);

// Whether the window still exists on the server (one round trip).
bool WindowExists(_XDisplay* display, WindowId window);

}  // namespace platform::window::x11
