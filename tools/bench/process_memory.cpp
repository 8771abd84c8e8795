/*
 * Fills a ProcessMemory from /proc/self/status: each line is matched against the VmHWM, RssAnon
 * and RssFile entries, whose kB counts become MiB (2048 kB gives 2.0).
 */
#include "tools/bench/process_memory.h"

#include <cstdio>

namespace bench {

bool ReadProcessMemory(ProcessMemory* memory) {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    int found = 0;
    while (std::fgets(line, sizeof line, status)) {
        long kib = 0;
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) memory->peakMiB = kib / 1024.0, ++found;
        if (std::sscanf(line, "RssAnon: %ld kB", &kib) == 1) memory->anonymousMiB = kib / 1024.0, ++found;
        if (std::sscanf(line, "RssFile: %ld kB", &kib) == 1) memory->fileMiB = kib / 1024.0, ++found;
    }
    std::fclose(status);
    // True only when three matches were counted; a field whose line never appears keeps its
    // earlier value.
    return found == 3;
}

}  // namespace bench
