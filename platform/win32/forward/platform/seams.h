// The Windows build's replaceable entries: a tool that needs every frame to
// take the same time (the capture tool's fixed step) installs a clock.
// Installing nullptr restores the interrupt time.
#pragma once

#include "platform/system.h"

namespace platform {

using ClockSource = std::int64_t (*)();
void SetClockSource(ClockSource clock);

}  // namespace platform
