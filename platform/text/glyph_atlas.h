// Texture pages that hold rasterised glyphs for one font.
//
// Each page is an A8R8G8B8 texture in the managed pool (so it survives a
// device reset) with one level: white in RGB and the glyph's coverage in
// alpha, which the sprite's MODULATE stage turns into text of any colour.
// Glyphs are packed in rows (shelves) one pixel apart; a glyph that does not
// fit the current page starts a new page, big enough for it. Pages are kept
// in memory too and sent to their texture by Upload, once per change.
//
// Not here: rasterising (font_face.h), evicting glyphs (a font only ever
// needs the few hundred characters of its code page).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d9.h"
#include "platform/ref_counted.h"

namespace platform::text {

struct AtlasSlot {
    int page = -1;
    RECT rect{};  // in texels of that page
};

class GlyphAtlas {
public:
    explicit GlyphAtlas(IDirect3DDevice9* device) : device_(device) {}

    // Copies a coverage bitmap (rows top to bottom, width bytes each) into a
    // page. False when no page can hold it (the device gave no texture).
    bool Add(int width, int height, const std::uint8_t* coverage, AtlasSlot* slot);
    // Sends every page changed since the last call to its texture. False when
    // a texture could not be written; the page stays marked to try again.
    bool Upload();
    IDirect3DTexture9* Texture(int page) const;
    int PageCount() const { return int(pages_.size()); }

private:
    struct Page {
        ComRef<IDirect3DTexture9> texture;
        int size = 0;
        std::vector<std::uint32_t> pixels;  // size * size, A8R8G8B8
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
        bool dirty = false;
    };

    static bool Place(Page& page, int width, int height, int* x, int* y);
    bool AddPage(int minimumSize);
    bool UploadPage(Page& page);

    IDirect3DDevice9* device_;  // the font owns the reference
    std::vector<Page> pages_;
};

}  // namespace platform::text
