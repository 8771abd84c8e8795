/*
 * Reads and writes packed 8-bit RGB pictures as PNG files through libpng's simplified interface,
 * and turns RGBA buffers into such pictures. PngImage holds the png_image record that each read or
 * write call fills in, keeps its version field set as the interface requires, and frees libpng's
 * state when it goes out of scope, so every early return leaves nothing behind. Each failure is
 * turned into text in *error, taken from the message libpng leaves in the record where there is
 * one.
 */
#include "tools/capture/png_file.h"

#include <png.h>

#include <cstring>

namespace capture {

namespace {

// libpng's simplified interface reports errors in the image record and
// keeps its own state there; this frees that state on every path out.
class PngImage {
public:
    PngImage() {
        std::memset(&image_, 0, sizeof image_);
        image_.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    png_image* get() { return &image_; }
    // libpng leaves an empty message on some failures, so a general text stands in then.
    std::string Message() const { return image_.message[0] ? image_.message : "libpng reported an error"; }

private:
    png_image image_;
};

// Pictures larger than this are not what this program makes or reads.
constexpr png_uint_32 kMaxSide = 1u << 15;

}  // namespace

// Returns an empty picture when the size is not positive or the buffer is shorter than width x
// height x 4 bytes; extra bytes are ignored.
RgbPicture FromRgba(const std::vector<std::uint8_t>& rgba, int width, int height) {
    RgbPicture picture;
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * height * 4) return picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(std::size_t(width) * height * 3);
    const std::uint8_t* from = rgba.data();
    std::uint8_t* to = picture.rgb.data();
    for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i, from += 4, to += 3) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
    }
    return picture;
}

bool WritePng(const std::string& path, const RgbPicture& picture, std::string* error) {
    // The buffer must match the size exactly, since libpng reads width x height x 3 bytes from it.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != std::size_t(picture.width) * picture.height * 3) {
        *error = "empty or inconsistent picture";
        return false;
    }
    PngImage image;
    image.get()->width = png_uint_32(picture.width);
    image.get()->height = png_uint_32(picture.height);
    image.get()->format = PNG_FORMAT_RGB;
    // Row stride 0 lets libpng take packed rows of width x 3 bytes, matching RgbPicture.
    if (!png_image_write_to_file(image.get(), path.c_str(), 0, picture.rgb.data(), 0, nullptr)) {
        *error = image.Message();
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, RgbPicture* picture, std::string* error) {
    PngImage image;
    if (!png_image_begin_read_from_file(image.get(), path.c_str())) {
        *error = image.Message();
        return false;
    }
    const png_uint_32 width = image.get()->width, height = image.get()->height;
    // The size is bounded before the output buffer is allocated from it.
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) {
        *error = "picture size out of range";
        return false;
    }
    // Asking for RGB makes libpng convert grey, palette, 16-bit and alpha input into 8-bit RGB.
    image.get()->format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(*image.get()));
    // Transparent pixels, if any, come out over black, as in the window.
    const png_color black{0, 0, 0};
    if (!png_image_finish_read(image.get(), &black, rgb.data(), 0, nullptr)) {
        *error = image.Message();
        return false;
    }
    picture->width = int(width);
    picture->height = int(height);
    picture->rgb = std::move(rgb);
    return true;
}

}  // namespace capture
