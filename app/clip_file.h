// The embedded clip, unpacked to a file for the AVI module to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The clip's bytes, compiled into the program.
const unsigned char* EmbeddedClipData();
std::size_t EmbeddedClipSize();

struct ClipFile {
    std::string path;      // empty: nowhere to unpack to
    bool created = false;  // we made this file and remove it
    std::uint64_t device = 0;  // which file we made (device and inode, on
    std::uint64_t inode = 0;   // Windows volume and file index): a file that
                               // takes its place under the same name is not ours
};

// Writes the clip to "output.avi" in the current directory when no file or
// link of that name exists (a user's file is never touched), else to a
// private temporary file. Until RemoveClip the file is also removed when a
// signal (on Windows a fault or the console's end) ends the process
// (AddCleanupFile).
ClipFile UnpackClip(const void* data, std::size_t size);
// Writes the clip to a private temporary file, for a tool that reads it by
// name after the demo removed its own; nothing (path empty) on failure.
ClipFile UnpackClipCopy(const void* data, std::size_t size);
// Deletes the file when we made it and the path still names that very file
// (same device and inode); anything else under that name is left alone.
// Afterwards *file is empty, unless the system refused to delete the file
// while it is open (Windows, for a file an open video stream holds): it then
// stays ours, for a RemoveClip once the stream is closed.
void RemoveClip(ClipFile& file);
