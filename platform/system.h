// System services: clock, sleep, loadable modules and files.
#pragma once

#include "platform/win_types.h"

// Monotonic time in 100-nanosecond units; only differences mean anything.
// Goes through the installed clock (platform/seams.h); by default
// CLOCK_MONOTONIC.
std::int64_t SystemTime100ns();

// Goes through the installed sleep (platform/seams.h).
void Sleep(DWORD milliseconds);

// GetModuleHandleA(nullptr): the program itself.
HMODULE GetModuleHandleA(LPCSTR name);

// Loads a module by its Windows file name, from the engine's own module
// directory only, found from where the engine's code lies (dladdr): the name
// is lower-cased and ".dll" becomes ".so" ("AVIFIL32.DLL" ->
// <lib dir>/cube-demo/avifil32.so beside an installed engine library,
// <program dir>/../lib/cube-demo/avifil32.so for an installed program with
// the engine linked in, avifil32.so beside either in the build tree); never
// from the working directory or LD_LIBRARY_PATH. Names with a path are
// refused.
// Returns null when the module cannot be loaded. Goes through the installed
// loader.
HMODULE LoadLibraryA(LPCSTR fileName);
// Why the last LoadLibraryA gave no module, for a person (the system
// loader's own text, such as "<path>: cannot open shared object file: No
// such file or directory"); empty after a success, or when the installed
// loader gave no reason.
const char* ModuleLoadErrorText();
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);

// The directory of the running program, without a trailing slash.
const char* ProgramDirectory();
