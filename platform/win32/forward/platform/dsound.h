// DirectSound 8 itself, from the SDK headers (see win_types.h in this folder).
#pragma once

#include "platform/win_types.h"

#include <mmsystem.h>
#include <dsound.h>
