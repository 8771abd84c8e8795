// DirectInput 8 itself, from the SDK headers (see win_types.h in this
// folder). The engine's key codes come first: the SDK names the same keys
// with macros of the same values, which then leave the engine's names as
// they are.
#pragma once

#include <cube/key_codes.h>

#include "platform/win_types.h"

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <dinput.h>
