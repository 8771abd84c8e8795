// What the process holds in memory now, from /proc/self/status.
#pragma once

namespace bench {

struct ProcessMemory {
    // Most resident memory at any moment so far (VmHWM).
    double peakMiB = 0;
    // Resident now: the process's own pages (anonymous: heap, stacks, the
    // GL driver's buffers) and pages of mapped files (libraries, mostly
    // Mesa's and LLVM's, shared with every other program that maps them).
    double anonymousMiB = 0;
    double fileMiB = 0;
};

// False where /proc does not tell.
bool ReadProcessMemory(ProcessMemory* memory);

}  // namespace bench
