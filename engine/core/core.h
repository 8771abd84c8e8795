// Engine core: start-up, display and device, presentation and timing,
// device-lost recovery, input.
#pragma once

#include "engine/core/engine_state.h"

// Start-up: lists, text defaults, clock, and the Direct3D, DirectInput and
// DirectSound objects. 1, 2, 3 or 12.
StatusCode InitEngine();

// Display modes: -1 and 0 full-screen; 1 caption only, 2 caption and system
// menu, 3 sizeable overlapped window, all windowed and centred. Below -1
// counts as 0, above 3 as 1.
StatusCode OpenDisplay(int width, int height, int depth, int mode);
StatusCode OpenWindowedDevice(int width, int height, const char* title, DWORD style);
StatusCode OpenFullscreenDevice(int width, int height, int depth, int refreshRate, const char* title);
void SetDefaultStates();

// Ends the frame: reads mouse and joystick, measures FrameSeconds, presents,
// starts recovery when presenting fails. Always 0.
int PresentFrame();
// Twice the frames counted in the last window of just over half a second.
int GetFramesPerSecond();
// The engine's clock, 100 ns units.
std::int64_t ReadInterruptTime();

// One recovery attempt: pause, reset, put back what a reset discards.
void RecoverDevice();

enum class InputDevice { Keyboard, Mouse, Joystick };
// 1 opened; 5, 4, 3 or 2 for the step that failed (create, format,
// cooperative level, acquire); the member stays 0 then.
int OpenInputDevice(InputDevice device, HWND window);
// 1 when the key (any key for -1) is down. Codes outside -1..256 give 0.
int IsKeyDown(int key);
