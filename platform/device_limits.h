// What our Direct3D devices support, in one table: the GL device and the
// recording device report these limits in their caps and refuse the same
// requests beyond them, so that engine tests on the recording device see
// what the demo gets on the GL device.
#pragma once

#include "platform/win_types.h"

namespace platform {

struct DeviceLimits {
    DWORD maxActiveLights;  // lights enabled at once; enabling one more fails
    UINT maxTextureSide;    // pixels; the GL device also keeps to its driver's own limit
};

inline constexpr DeviceLimits kDeviceLimits{8, 8192};

}  // namespace platform
