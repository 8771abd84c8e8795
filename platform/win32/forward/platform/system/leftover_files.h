// Files the program makes for a while and must not leave behind, on Windows
// (platform/win32/leftover_files.cpp): removed when the process ends by a
// fault (an exception nothing handled) or when the console it runs in is
// closed, the user logs off or the system shuts down.
//
// What it does NOT do: outlive TerminateProcess or a power cut, or remove a
// file that something still holds open without sharing its deletion (an
// open video stream holds its file so: Windows keeps such a file).
#pragma once

#include <cstdint>

namespace platform {

constexpr int kMaxLeftoverFiles = 4;

// Registers a file just made, by its name, until ForgetLeftoverFile. The
// file is recognised by its volume and file index, which are read here (the
// C runtime's device and inode numbers, given for the same purpose, say
// nothing on Windows). False when kMaxLeftoverFiles are registered already,
// the name is too long or no such file exists.
bool RegisterLeftoverFile(const char* path, std::uint64_t device, std::uint64_t inode);
// Registered files of that name are no longer removed.
void ForgetLeftoverFile(const char* path);
// Removes every registered file that still is the one registered, and
// forgets them.
void RemoveLeftoverFiles();

}  // namespace platform
