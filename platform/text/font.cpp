/*
 * Implements the ID3DXFont interface over a FontFace and a GlyphAtlas. DrawTextA calls LayOut,
 * which maps bytes to code points, splits them into lines and measures each line with GlyphFor.
 * GlyphFor rasterises a code point once, files its bitmap in the atlas and caches its metrics in
 * glyphs_. DrawLines places each line by the alignment flags and passes glyphs to DrawGlyph, which
 * cuts them to the clip rect and draws them from the atlas through the sprite. LayOut runs before
 * atlas_.Upload, so every glyph first met in a call is already added when Upload runs.
 */
#include "platform/text/font.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "platform/system/cp1252.h"

namespace platform::text {
namespace {

size_t TextLength(LPCSTR text, INT count) {
    // A negative count means zero-terminated. An explicit count still stops
    // at a zero byte, which would draw nothing anyway.
    if (count < 0) return std::strlen(text);
    // E.g. count 5 over "ab\0cd" finds the zero at offset 2 and yields 2.
    const void* zero = std::memchr(text, 0, size_t(count));
    return zero != nullptr ? size_t(static_cast<const char*>(zero) - text) : size_t(count);
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

Font::Font(IDirect3DDevice9* device, const D3DXFONT_DESCA& desc, std::unique_ptr<FontFace> face)
    : device_(ComRef<IDirect3DDevice9>::Share(device)), desc_(desc), face_(std::move(face)), atlas_(device) {}

HRESULT Font::GetDescA(D3DXFONT_DESCA* desc) {
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

HRESULT Font::OnLostDevice() { return ownSprite_ ? ownSprite_->OnLostDevice() : S_OK; }

HRESULT Font::OnResetDevice() { return ownSprite_ ? ownSprite_->OnResetDevice() : S_OK; }

// Results are cached per code point, so each glyph is rendered and placed in the atlas at most
// once; a glyph whose render fails is cached too, with zero advance, and is never retried.
const Font::Glyph& Font::GlyphFor(char32_t codePoint) {
    auto found = glyphs_.find(codePoint);
    if (found != glyphs_.end()) return found->second;

    Glyph glyph;
    glyph.index = face_->GlyphIndex(codePoint);
    GlyphImage image;
    if (face_->Render(glyph.index, &image)) {
        glyph.advance = image.advance;
        glyph.left = image.left;
        glyph.top = image.top;
        // A blank glyph (space) or one no page can hold still advances.
        if (image.width > 0 && image.height > 0)
            atlas_.Add(image.width, image.height, image.coverage.data(), &glyph.slot);
    }
    // unordered_map never moves its elements on rehash, so the returned reference survives later
    // GlyphFor calls.
    return glyphs_.emplace(codePoint, glyph).first->second;
}

Font::Layout Font::LayOut(LPCSTR text, INT count, DWORD format) {
    Layout layout;
    const size_t length = TextLength(text, count);
    if (length == 0) return layout;

    const bool singleLine = (format & DT_SINGLELINE) != 0;
    size_t lineBegin = 0;
    int width = 0;
    unsigned previous = 0;
    // Closes the current line at the number of characters kept so far; resetting previous stops
    // kerning across a break.
    const auto endLine = [&] {
        layout.lines.push_back({lineBegin, layout.chars.size(), width});
        layout.width = std::max(layout.width, width);
        lineBegin = layout.chars.size();
        width = 0;
        previous = 0;
    };
    for (size_t i = 0; i < length; ++i) {
        const char byte = text[i];
        if (IsLineBreak(byte)) {
            // With DT_SINGLELINE a break takes no room and previous is kept, so the glyphs on
            // either side still kern as a pair.
            if (singleLine) continue;
            // CR LF is one break: the LF is skipped so it does not end a second, empty line. A
            // lone CR or LF each ends a line, so "a\n\nb" gives three lines.
            if (byte == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
            endLine();
            continue;
        }
        const char32_t codePoint = Cp1252ToCodePoint(static_cast<unsigned char>(byte));
        // Other control characters take no room and leave previous unchanged, so the kerning pair
        // around them holds.
        if (codePoint < 0x20 || codePoint == 0x7F) continue;
        const Glyph& glyph = GlyphFor(codePoint);
        width += face_->Kerning(previous, glyph.index) + glyph.advance;
        previous = glyph.index;
        layout.chars.push_back(codePoint);
    }
    // The last line is always closed, so any non-empty text gives at least one line, and a
    // trailing break leaves an empty last line that still counts in the height.
    endLine();
    return layout;
}

INT Font::DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) {
    if (text == nullptr) return 0;
    try {
        const Layout layout = LayOut(text, count, format);
        // Every line counts, empty ones included: two lines at 16 pixels give 32.
        const INT height = INT(layout.lines.size()) * face_->LineHeight();
        if (format & DT_CALCRECT) {
            if (rect != nullptr) {
                rect->right = rect->left + layout.width;
                rect->bottom = rect->top + height;
            }
            return height;
        }
        // Nothing drawable: the height is returned without touching the atlas or any sprite.
        if (layout.chars.empty()) return height;

        atlas_.Upload();
        const bool ownSprite = sprite == nullptr;
        if (ownSprite) {
            // The font's own sprite is made on first need and kept for later calls; if making or
            // beginning it fails, nothing is drawn and 0 is returned.
            if (!ownSprite_ && FAILED(D3DXCreateSprite(device_.Get(), ownSprite_.Put()))) return 0;
            sprite = ownSprite_.Get();
            if (FAILED(sprite->Begin(D3DXSPRITE_ALPHABLEND))) return 0;
        }
        DrawLines(sprite, layout, rect, format, color);
        if (ownSprite) sprite->End();
        return height;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void Font::DrawLines(ID3DXSprite* sprite, const Layout& layout, const RECT* rect, DWORD format, D3DCOLOR color) {
    const int lineHeight = face_->LineHeight();
    const int blockHeight = int(layout.lines.size()) * lineHeight;
    // Without a rect the text's own block starts at the origin: callers that
    // align to a point move the transform by the measured width themselves,
    // and the flags only align lines within the block.
    const RECT area = rect != nullptr ? *rect : RECT{0, 0, layout.width, blockHeight};
    // Only a caller's rect ever cuts glyphs; the block-sized area used without a rect never does.
    const RECT* clip = (rect != nullptr && !(format & DT_NOCLIP)) ? rect : nullptr;

    int top = area.top;
    // DT_BOTTOM wins over DT_VCENTER. Centring rounds toward zero: a 100-pixel rect with a
    // 33-pixel block starts 33 pixels down.
    if (format & DT_BOTTOM)
        top = area.bottom - blockHeight;
    else if (format & DT_VCENTER)
        top = area.top + (area.bottom - area.top - blockHeight) / 2;

    for (const Line& line : layout.lines) {
        int pen = area.left;
        // DT_RIGHT wins over DT_CENTER; a line wider than the area gets a start left of area.left.
        if (format & DT_RIGHT)
            pen = area.right - line.width;
        else if (format & DT_CENTER)
            pen = area.left + (area.right - area.left - line.width) / 2;
        const int baseline = top + face_->Ascent();
        unsigned previous = 0;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& glyph = GlyphFor(layout.chars[i]);
            // Kerning is added before each glyph, the same order LayOut measured in, so a
            // right-aligned line ends exactly at area.right.
            pen += face_->Kerning(previous, glyph.index);
            previous = glyph.index;
            // Glyphs without an atlas slot (blank, or not rendered) still move the pen.
            if (glyph.slot.page >= 0) DrawGlyph(sprite, glyph, pen + glyph.left, baseline - glyph.top, clip, color);
            pen += glyph.advance;
        }
        top += lineHeight;
    }
}

void Font::DrawGlyph(ID3DXSprite* sprite, const Glyph& glyph, int x, int y, const RECT* clip, D3DCOLOR color) {
    RECT src = glyph.slot.rect;
    if (clip != nullptr) {
        const int width = src.right - src.left, height = src.bottom - src.top;
        // E.g. a 10-pixel-wide glyph at x 95 with clip right 100 loses 5 columns on the right; at
        // x 2 with clip left 5 it loses 3 on the left and is drawn at x 5.
        const int cutLeft = std::max(0, int(clip->left) - x), cutTop = std::max(0, int(clip->top) - y);
        const int cutRight = std::max(0, x + width - int(clip->right));
        const int cutBottom = std::max(0, y + height - int(clip->bottom));
        // A glyph wholly outside the clip is not drawn.
        if (cutLeft + cutRight >= width || cutTop + cutBottom >= height) return;
        src = RECT{src.left + cutLeft, src.top + cutTop, src.right - cutRight, src.bottom - cutBottom};
        x += cutLeft;
        y += cutTop;
    }
    const D3DXVECTOR3 position(float(x), float(y), 0.0f);
    sprite->Draw(atlas_.Texture(glyph.slot.page), &src, nullptr, &position, color);
}

HRESULT CreateFont(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, FcConfig* config, ID3DXFont** font) {
    // *font is cleared before the other checks, so it is null on every failure that follows.
    if (font == nullptr) return D3DERR_INVALIDCALL;
    *font = nullptr;
    if (device == nullptr || desc == nullptr) return D3DERR_INVALIDCALL;
    try {
        // FindFaces' candidates are tried in order; E_FAIL when none opens as a scalable face that
        // can be sized.
        std::unique_ptr<FontFace> face = FontFace::Open(FindFaces(*desc, config), *desc);
        if (!face) return E_FAIL;
        *font = new Font(device, *desc, std::move(face));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

}  // namespace platform::text

// Passes no configuration, so each font created loads the system fontconfig configuration for its
// own lookup.
HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font) {
    return platform::text::CreateFont(device, desc, nullptr, font);
}
