// D3DX 9 itself (d3dx9_43.dll), from the SDK headers (see win_types.h in this
// folder).
#pragma once

#include "platform/d3d9.h"

#include <d3dx9.h>

namespace platform::d3dx {
// Why the last D3DXCreateTextureFromFileExA failed, for a person (UTF-8);
// empty after a success (platform/win32/d3dx_errors.cpp).
const char* FileLoadErrorText();
}  // namespace platform::d3dx
