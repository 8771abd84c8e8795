/*
 * Checks before a run whether a video may be written under a name. It follows symbolic links to
 * the real target and refuses an existing file that is not regular or writable, has hard links or
 * is kept by a sticky directory. A probe file then shows whether the directory takes new files. On
 * success it records the resolved path and the bits the video gets: the existing file's, else 0666
 * less the umask.
 */
#include "tools/capture/video_target.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.h"

namespace capture {
namespace {

// The count of links Linux follows in one lookup.
constexpr int kMostLinks = 40;  // as the kernel follows them

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // '/a' gives '/', 'a/b' gives 'a', 'b' gives '.'.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from name to the path they lead to, which need not
// exist. False (errno ELOOP) for a loop.
bool FollowLinks(const std::string& name, std::string* path) {
    std::string at = name;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        // A missing name or non-link ends the walk, so a dangling link yields the path it points
        // to.
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *path = at;
            return true;
        }
        char to[PATH_MAX];
        // readlink adds no terminator, so the string is built from the returned length.
        const ssize_t length = readlink(at.c_str(), to, sizeof to - 1);
        if (length <= 0) {
            *path = at;
            return true;
        }
        const std::string next(to, std::size_t(length));
        // A relative target is read from the link's own directory: /a/b pointing at c leads to
        // /a/c.
        at = next[0] == '/' ? next : DirectoryOf(at) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// A sticky directory lets only the file's owner, the directory's owner and
// root rename over the file.
bool StickyDirectoryKeepsIt(const struct stat& file, const std::string& directory) {
    struct stat dir {};
    if (stat(directory.c_str(), &dir) != 0 || !(dir.st_mode & S_ISVTX)) return false;
    const uid_t me = geteuid();
    // Root may replace anything, so only a non-root user owning neither the file nor the directory
    // is refused.
    return me != 0 && file.st_uid != me && dir.st_uid != me;
}

unsigned UsualMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666u & ~unsigned(mask);
}

}  // namespace

bool CanMakeFileIn(const std::string& directory, std::string* why) {
    std::string probe = directory + "/.cube_capture-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

bool CheckVideoTarget(const std::string& name, VideoTarget* target, std::string* error) {
    auto refuse = [&](const std::string& why) {
        *error = "cannot write the video '" + name + "': " + why;
        return false;
    };
    std::string path;
    if (!FollowLinks(name, &path)) return refuse(std::strerror(errno));
    // Messages say 'it' for a direct name and name the link's target otherwise.
    const std::string it = path == name ? "it" : "the file its link leads to, '" + path + "',";
    const std::string directory = DirectoryOf(path);

    struct stat info {};
    const bool exists = lstat(path.c_str(), &info) == 0;
    // Errors other than a missing file, such as denied search, are reported rather than taken as a
    // new file.
    if (!exists && errno != ENOENT) return refuse(std::strerror(errno));
    if (exists) {
        if (!S_ISREG(info.st_mode))
            return refuse(it + " is " + platform::FileKind(info.st_mode) + ", not a regular file");
        // AT_EACCESS checks the effective IDs, the same ones the later writes use.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return refuse(it + " may not be written (" + std::strerror(errno) + ")");
        if (info.st_nlink > 1)
            return refuse(it + " has " + std::to_string(info.st_nlink) +
                          " names (hard links), and a video replaces a file of one name only");
        if (StickyDirectoryKeepsIt(info, directory))
            return refuse(it + " belongs to another user in the sticky directory '" + directory +
                          "', where only its owner may replace it");
    }
    // The temporary video is made beside the target.
    std::string why;
    if (!CanMakeFileIn(directory, &why)) return refuse("cannot make a file in '" + directory + "': " + why);
    target->path = path;
    // Only the permission bits carry over to the renamed video.
    target->mode = exists ? unsigned(info.st_mode & 0777) : UsualMode();
    return true;
}

}  // namespace capture
