// Where cube_capture --video writes its video, checked before any pass is
// rendered: a run is not spent on a video that cannot be kept, and nothing
// is replaced behind the user's back.
//
// What it allows: a new file in a directory the user may write, or an
// existing regular file the user may write and replace, reached through any
// symbolic links. The video then goes to the file the links lead to (a link
// stays a link), written beside it under a temporary name and renamed over
// it once complete, with the existing file's permission bits.
//
// What it refuses, saying why: a directory, FIFO, device or socket; a file
// the user may not write; a file of another user in a sticky directory
// (/tmp), which only its owner may replace; a file with other names (hard
// links): replacing one name would split it from the others, and writing in
// place would give up the temporary file, so that a failed run would leave a
// broken video under every name; a directory that is missing or that the
// user may not write; a loop of links.
//
// What it does NOT do: hold the file. Another program may still change the
// name between the check and the end of the run; the rename then replaces
// whatever directory entry stands there, never writing through a link.
#pragma once

#include <string>

namespace capture {

struct VideoTarget {
    std::string path;   // the file to write: the name given, or where its links lead
    unsigned mode = 0;  // permission bits of the video: the existing file's, else 0666 less the umask
};

// Whether a file can be made in the directory: a probe file made and
// removed; false with the system's reason in *why.
bool CanMakeFileIn(const std::string& directory, std::string* why);

// False, with *error for a person, when the video may not go to `name`.
// Makes and removes a probe file beside the target.
bool CheckVideoTarget(const std::string& name, VideoTarget* target, std::string* error);

}  // namespace capture
