// PNG files written through the Windows Imaging Component (Windows build of
// the capture tool).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

// Writes width x height pixels of 24-bit RGB, top row first, rows packed,
// as an RGB PNG file. False, with *error for a person, when it cannot. COM
// must be initialised on the calling thread.
bool WritePngWic(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height,
                 std::string* error);

}  // namespace capture
