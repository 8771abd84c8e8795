// Key code translation for the keyboard device: X11 keycodes and SDL
// scancodes to DirectInput key codes (<cube/key_codes.h>).
//
// X servers on Linux number keys as the kernel's evdev codes plus 8, and the
// evdev codes of the main block are the PC set-1 scan codes themselves; only
// the extended keys need a table. SDL scancodes are USB HID usages and need
// a table throughout. Keys without a DirectInput code translate to 0.
#pragma once

#include "platform/win_types.h"

namespace platform::input {

// keycode as X11 reports it (8..255); 0 for anything else.
BYTE DikFromX11Keycode(unsigned keycode);

// scancode is an SDL_Scancode; 0 for codes out of range or without a key.
BYTE DikFromSdlScancode(int scancode);

}  // namespace platform::input
