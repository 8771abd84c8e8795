// Files a program hands to the engine to be removed at an abrupt end: the
// engine's signal handlers and its end for a display lost during start-up
// remove them (platform/system/leftover_files.h).
#include <sys/stat.h>

#include "engine/core/core.h"
#include "platform/system/leftover_files.h"

int AddCleanupFile(const char* path, int fd) {
    struct stat info {};
    if (path == nullptr || *path == '\0' || fstat(fd, &info) != 0) return 0;
    return platform::RegisterLeftoverFile(path, info.st_dev, info.st_ino) ? 1 : 0;
}

int DropCleanupFile(const char* path) {
    if (path == nullptr) return 0;
    platform::ForgetLeftoverFile(path);
    return 1;
}
