// The processor time the whole process has used (every thread: ours, the
// decoder's, the GL driver's rasteriser threads), for figures that a machine
// shared with others disturbs less than wall time. The X server's own work
// (presenting our pictures) is not in it.
#pragma once

#include <time.h>

namespace bench {

inline double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

}  // namespace bench
