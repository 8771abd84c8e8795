// On Windows the engine's basic types are the system's own: this header
// stands where platform/win_types.h stands in the Linux build (the Windows
// build puts platform/win32/forward ahead of the source tree on the include
// path) and brings in <windows.h>.
#pragma once

// std::min and std::max stay usable next to the system headers.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
