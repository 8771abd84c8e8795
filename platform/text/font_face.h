// One FreeType face sized the way a Windows font description asks, and its
// glyphs rasterised on demand.
//
// Sizing: Height > 0 is the cell height in pixels (ascent + descent, the
// internal leading included, from the face's Windows metrics where it has
// them); Height < 0 is the character (em) height; 0 takes 12 pixels of cell.
// Width 0 keeps the face's own aspect; Width > 0 stretches it so that the
// average character is that wide. The line height is the cell height.
// Glyphs are hinted and antialiased (8-bit coverage). A face lighter than a
// requested weight of 600 or more is emboldened, an upright face asked for
// italic is slanted.
//
// Not here: placing glyphs into textures (glyph_atlas.h), text layout.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/text/face_lookup.h"

namespace platform::text {

// A rasterised glyph: coverage rows top to bottom, width bytes each, placed
// left pixels right of the pen and top pixels above the baseline.
struct GlyphImage {
    int width = 0, height = 0;
    int left = 0, top = 0;
    int advance = 0;  // whole pixels, as hinting rounds it
    std::vector<std::uint8_t> coverage;
};

class FontFace {
public:
    // Loads the first candidate that FreeType can open as a scalable face;
    // null when none can be.
    static std::unique_ptr<FontFace> Open(const std::vector<FaceFile>& candidates, const D3DXFONT_DESCA& desc);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int Ascent() const { return ascent_; }
    int LineHeight() const { return lineHeight_; }
    // The face's glyph for a code point; 0 (the missing-glyph box) when it has none.
    unsigned GlyphIndex(char32_t codePoint) const;
    // Extra advance between two glyphs, in whole pixels.
    int Kerning(unsigned left, unsigned right) const;
    bool Render(unsigned glyph, GlyphImage* image) const;

private:
    struct Handles;
    explicit FontFace(std::unique_ptr<Handles> handles);
    bool SetSize(const D3DXFONT_DESCA& desc);

    std::unique_ptr<Handles> handles_;
    int ascent_ = 0;
    int lineHeight_ = 0;
    bool embolden_ = false;
    bool slant_ = false;
};

}  // namespace platform::text
