// PNG files of 8-bit RGB pictures, through libpng.
//
// What it does: writes a packed RGB picture (top row first) as an 8-bit RGB
// PNG, and reads any 8-bit or 16-bit grey/RGB/palette PNG, with or without
// alpha, back as packed RGB (alpha dropped, 16-bit reduced to 8). Errors are
// returned as text, never thrown or printed.
//
// What it does NOT do: interlaced writing, colour management (gamma, ICC
// profiles and the like are ignored), text chunks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace capture {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, top row first

    const std::uint8_t* Pixel(int x, int y) const { return rgb.data() + (std::size_t(y) * width + x) * 3; }
    std::uint8_t* Pixel(int x, int y) { return rgb.data() + (std::size_t(y) * width + x) * 3; }
};

// The picture from an RGBA8 buffer, alpha dropped.
RgbPicture FromRgba(const std::vector<std::uint8_t>& rgba, int width, int height);

// False, with *error set, when the file cannot be written.
bool WritePng(const std::string& path, const RgbPicture& picture, std::string* error);

// False, with *error set, when the file cannot be read as a PNG.
bool ReadPng(const std::string& path, RgbPicture* picture, std::string* error);

}  // namespace capture
