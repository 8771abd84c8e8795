// The font behind D3DXCreateFontIndirectA: measures and draws Windows-1252
// text with a FreeType face chosen by fontconfig, through a sprite.
//
// What it does: glyphs are rasterised when first needed and kept in a glyph
// atlas (glyph_atlas.h). DrawTextA lays text out in lines (CR, LF and CR LF
// break lines unless DT_SINGLELINE; other control characters take no room),
// each line as wide as its advances and kerning, each as high as the cell.
// DT_CALCRECT only measures. With a rect the block of lines is aligned in it
// (DT_LEFT / DT_CENTER / DT_RIGHT per line, DT_TOP / DT_VCENTER / DT_BOTTOM
// for the block) and glyphs are cut to it unless DT_NOCLIP; without one the
// block's top-left corner is at (0, 0) of the sprite's transform (the flags
// only align lines within the block; callers aligning to a point move the
// transform by the measured width) and nothing is cut. Without a sprite the font
// draws through one of its own, begun with alpha blending around the call.
//
// Cutting is exact to the pixel in the text's own space, before the sprite's
// transform (so a rotated text is cut along its own axes).
//
// What it does not do: word breaks, tab expansion, prefixes (&), ellipses,
// right-to-left text, shaping beyond pair kerning, mip levels. OnLostDevice
// and OnResetDevice only pass on to the font's own sprite: the atlas lives in
// managed textures, which survive a reset.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/ref_counted.h"
#include "platform/text/face_lookup.h"
#include "platform/text/font_face.h"
#include "platform/text/glyph_atlas.h"

namespace platform::text {

class Font final : public RefCounted<ID3DXFont> {
public:
    Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<FontFace> face);

    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override;
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

    // The texture holding the font's glyphs, page by page.
    int AtlasPages() const { return atlas_.PageCount(); }
    IDirect3DTexture9* AtlasTexture(int page) const { return atlas_.Texture(page); }

private:
    struct Glyph {
        unsigned index = 0;
        int advance = 0;
        int left = 0, top = 0;  // bitmap position from the pen on the baseline
        AtlasSlot slot;         // page -1: nothing to draw
    };
    struct Line {
        size_t begin, end;  // in the laid-out characters
        int width;
    };
    struct Layout {
        std::u32string chars;
        std::vector<Line> lines;
        int width = 0;
    };

    const Glyph& GlyphFor(char32_t codePoint);
    Layout LayOut(LPCSTR text, INT count, DWORD format);
    void DrawLines(ID3DXSprite* sprite, const Layout& layout, const RECT* rect, DWORD format, D3DCOLOR color);
    void DrawGlyph(ID3DXSprite* sprite, const Glyph& glyph, int x, int y, const RECT* clip, D3DCOLOR color);

    ComRef<IDirect3DDevice9> device_;
    D3DXFONT_DESCA desc_;
    std::unique_ptr<FontFace> face_;
    GlyphAtlas atlas_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    ComRef<ID3DXSprite> ownSprite_;
};

// D3DXCreateFontIndirectA with the fontconfig configuration to choose faces
// from (null: the current one). Fails, with *font null, when no face can be
// loaded.
HRESULT CreateFont(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, FcConfig* config, ID3DXFont** font);

}  // namespace platform::text
