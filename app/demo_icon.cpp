/*
 * Decodes the PNG icon linked into the program with libpng's simplified API into RGBA bytes, then
 * packs each pixel into one 32-bit ARGB value; any decoding failure gives the empty icon.
 */
#include "app/demo_icon.h"

#include <png.h>

#include <cstddef>

extern "C" const unsigned char cube_icon_png[];
extern "C" const unsigned char cube_icon_png_end[];

DemoIcon LoadDemoIcon() {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const std::size_t size = std::size_t(cube_icon_png_end - cube_icon_png);
    if (!png_image_begin_read_from_memory(&image, cube_icon_png, size)) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return {};
    }
    DemoIcon icon;
    icon.width = int(image.width);
    icon.height = int(image.height);
    icon.argb.resize(std::size_t(image.width) * image.height);
    for (std::size_t i = 0; i < icon.argb.size(); ++i) {
        const png_byte* p = &rgba[i * 4];
        // Alpha goes into the top byte, then red, green and blue, so an opaque red pixel
        // (255,0,0,255) becomes 0xFFFF0000.
        icon.argb[i] = std::uint32_t(p[3]) << 24 | std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
    return icon;
}
