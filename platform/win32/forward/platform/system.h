// System services on Windows (see win_types.h in this folder): Sleep,
// GetModuleHandleA, LoadLibraryA, GetProcAddress and FreeLibrary are the
// system's own; the clock and the loader's reason are here
// (platform/win32/system_services.cpp).
#pragma once

#include "platform/win_types.h"

// The system's interrupt time in 100-nanosecond units, read from the shared
// user data page without a system call (or the clock a tool installed,
// platform/seams.h).
std::int64_t SystemTime100ns();

// Why the last LoadLibraryA gave no module, for a person (the system's
// message for its error code), read right after it failed.
const char* ModuleLoadErrorText();
