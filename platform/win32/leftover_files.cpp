/*
 * Keeps a table of files to delete if the program ends early, each with the identity its name had
 * when registered. Registering takes a free slot and, the first time, installs an
 * unhandled-exception filter that deletes the files on a fault. RemoveLeftoverFiles deletes them
 * on request, and ForgetLeftoverFile drops entries without deleting them. A mutex guards the
 * table.
 */
#include "platform/system/leftover_files.h"

#include <cstring>
#include <mutex>

#include "platform/win32/file_identity.h"

namespace platform {
namespace {

struct LeftoverFile {
    char path[MAX_PATH];
    win32::FileIdentity identity;
    bool used;
};

// The console's handler runs on a thread of its own: the table is locked.
std::mutex g_lock;
LeftoverFile g_files[kMaxLeftoverFiles];
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
bool g_filterInstalled = false;

void RemoveAll() {
    for (LeftoverFile& file : g_files) {
        if (!file.used) continue;
        // A name that now finds another file, or none, is left alone.
        if (win32::IdentityOfName(file.path) == file.identity) DeleteFileA(file.path);
        file.used = false;
    }
}

// A fault may come while this thread holds the table: the files are then
// left, rather than the process hung.
LONG WINAPI RemoveOnFault(EXCEPTION_POINTERS* exception) {
    std::unique_lock<std::mutex> hold(g_lock, std::try_to_lock);
    if (hold.owns_lock()) RemoveAll();
    return g_previousFilter ? g_previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool RegisterLeftoverFile(const char* path, std::uint64_t, std::uint64_t) {
    // The slot holds MAX_PATH bytes, the terminator included.
    if (path == nullptr || std::strlen(path) >= MAX_PATH) return false;
    const std::optional<win32::FileIdentity> identity = win32::IdentityOfName(path);
    if (!identity) return false;
    std::lock_guard<std::mutex> hold(g_lock);
    for (LeftoverFile& file : g_files) {
        if (file.used) continue;
        std::strcpy(file.path, path);
        file.identity = *identity;
        file.used = true;
        if (!g_filterInstalled) {
            g_previousFilter = SetUnhandledExceptionFilter(RemoveOnFault);
            g_filterInstalled = true;
        }
        return true;
    }
    // All slots are in use; a path registered twice fills two.
    return false;
}

void ForgetLeftoverFile(const char* path) {
    if (path == nullptr) return;
    std::lock_guard<std::mutex> hold(g_lock);
    // Drops every entry of the path; the file itself stays.
    for (LeftoverFile& file : g_files)
        if (file.used && std::strcmp(file.path, path) == 0) file.used = false;
}

void RemoveLeftoverFiles() {
    std::lock_guard<std::mutex> hold(g_lock);
    RemoveAll();
}

}  // namespace platform
