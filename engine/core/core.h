// Engine core: start-up, display and device, presentation and timing,
// device-lost recovery, input. The commands are in <cube/engine.h>; these
// are the routines under them.
#pragma once

#include "engine/core/engine_state.h"

// Start-up: lists, text defaults, clock, and the Direct3D, DirectInput and
// DirectSound objects. 1, 2, 3 or 12.
StatusCode InitEngine();

StatusCode OpenWindowedDevice(int width, int height, const char* title, DWORD style);
StatusCode OpenFullscreenDevice(int width, int height, int depth, int refreshRate, const char* title);
void SetDefaultStates();

// Whether a display is open: commands that need the device do nothing
// without one (before OpenDisplay, after a failed one, after CloseDisplay).
inline bool DisplayOpen() { return EngineState.Device != nullptr; }

// The engine's clock, 100 ns units.
std::int64_t ReadInterruptTime();

// One recovery attempt: pause, reset, put back what a reset discards.
void RecoverDevice();

enum class InputDevice { Keyboard, Mouse, Joystick };
// 1 opened; 5, 4, 3 or 2 for the step that failed (create, format,
// cooperative level, acquire); the member stays 0 then.
int OpenInputDevice(InputDevice device, HWND window);
