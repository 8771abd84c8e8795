// The embedded clip, unpacked to a file for the AVI module to read.
#pragma once

#include <cstddef>
#include <string>

// The clip's bytes, compiled into the program.
const unsigned char* EmbeddedClipData();
std::size_t EmbeddedClipSize();

struct ClipFile {
    std::string path;      // empty: nowhere to unpack to
    bool created = false;  // we made this file and remove it at the end
};

// Writes the clip to "output.avi" in the current directory when no file or
// link of that name exists (a user's file is never touched), else to a
// private temporary file.
ClipFile UnpackClip(const void* data, std::size_t size);
// Deletes the file when we made it.
void RemoveClip(ClipFile& file);
