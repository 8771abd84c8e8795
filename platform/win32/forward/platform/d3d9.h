// Direct3D 9 itself, from the SDK headers (see win_types.h in this folder).
#pragma once

#include "platform/win_types.h"

#include <d3d9.h>
