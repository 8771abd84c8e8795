// The clip's file on Windows: made with CreateFileA, known by its volume
// and file index, deleted with DeleteFileA.
#include "app/clip_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include <cube/engine.h>

#include "app/program_name.h"

namespace {

constexpr const char* kClipName = "output.avi";

bool IdentityOf(HANDLE file, ClipFile* made) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    made->device = info.dwVolumeSerialNumber;
    made->inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

// The volume and file index of what the name leads to now; false when it
// leads to no regular file.
bool IdentityOfName(const std::string& path, ClipFile* found) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular = GetFileInformationByHandle(file, &info) &&
                         !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    const bool known = regular && IdentityOf(file, found);
    CloseHandle(file);
    return known;
}

// Creates the file, which must not exist yet (a file or link of that name
// makes this fail instead of being written through), writes the clip with
// one write and hands it to the engine to be removed at an abrupt end.
bool MakeFile(const std::string& path, const void* data, std::size_t size, ClipFile* made) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = size <= MAXDWORD && WriteFile(file, data, DWORD(size), &written, nullptr) && written == size &&
                    IdentityOf(file, made);
    // The C runtime's descriptor of the same handle, for the engine.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY);
    if (fd >= 0 && ok) AddCleanupFile(path.c_str(), fd);
    const bool closed = fd >= 0 ? _close(fd) == 0 : CloseHandle(file) != 0;
    if (ok && closed) {
        made->path = path;
        made->created = true;
        return true;
    }
    DeleteFileA(path.c_str());
    DropCleanupFile(path.c_str());
    *made = {};
    return false;
}

}  // namespace

ClipFile UnpackClip(const void* data, std::size_t size) {
    ClipFile made;
    if (MakeFile(kClipName, data, size, &made)) return made;
    const DWORD why = GetLastError();
    made = UnpackClipCopy(data, size);
    if (made.created) return made;
    std::fprintf(stderr, "%s: cannot unpack the video clip (error %lu); the cube shows no video\n", ProgramName(),
                 static_cast<unsigned long>(why));
    return {};
}

ClipFile UnpackClipCopy(const void* data, std::size_t size) {
    char directory[MAX_PATH + 1] = "";
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length > MAX_PATH) return {};
    // A name of our own in the temporary directory; ".avi" tells AVIFile what
    // the file is. A name that is taken is passed by.
    const DWORD process = GetCurrentProcessId();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, "cube-clip-%lu-%lu-%u.avi", static_cast<unsigned long>(process),
                      static_cast<unsigned long>(GetTickCount()), attempt);
        ClipFile made;
        if (MakeFile(std::string(directory) + name, data, size, &made)) return made;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

void RemoveClip(ClipFile& file) {
    if (!file.created || file.path.empty()) {
        file = {};
        return;
    }
    ClipFile now;
    if (IdentityOfName(file.path, &now) && now.device == file.device && now.inode == file.inode &&
        !DeleteFileA(file.path.c_str()) && GetLastError() == ERROR_SHARING_VIOLATION)
        return;  // held open (by the video stream): deleted once it is closed
    DropCleanupFile(file.path.c_str());
    file = {};
}
