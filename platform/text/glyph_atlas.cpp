/*
 * Packs glyph coverage bitmaps into square texture pages in shelves, keeps a memory copy of each
 * page, and copies changed pages to their textures on Upload. Add tries the newest page through
 * Place and otherwise has AddPage open a page big enough for the glyph; earlier pages never
 * receive glyphs again.
 */
#include "platform/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace platform::text {
namespace {

constexpr int kPageSize = 256;
constexpr int kMaxPageSize = 4096;
// Free texels around each glyph, so filtering at fractional positions does
// not pull in the neighbour.
constexpr int kGap = 1;
// White with no coverage: what lies between glyphs.
constexpr std::uint32_t kClear = 0x00FFFFFFu;

}  // namespace

bool GlyphAtlas::Add(int width, int height, const std::uint8_t* coverage, AtlasSlot* slot) {
    if (width <= 0 || height <= 0 || coverage == nullptr) return false;
    int x = 0, y = 0;
    if (pages_.empty() || !Place(pages_.back(), width, height, &x, &y)) {
        // The new page must hold the glyph plus a gap on each side; for example, a 300-texel glyph
        // needs 302, so the page is 512.
        if (!AddPage(std::max(width, height) + 2 * kGap) || !Place(pages_.back(), width, height, &x, &y))
            return false;
    }
    Page& page = pages_.back();
    for (int row = 0; row < height; ++row) {
        std::uint32_t* out = &page.pixels[size_t(y + row) * page.size + x];
        const std::uint8_t* in = coverage + size_t(row) * width;
        // Coverage goes into the top (alpha) byte over white; for example, coverage 0x80 gives
        // 0x80FFFFFF.
        for (int col = 0; col < width; ++col) out[col] = (std::uint32_t(in[col]) << 24) | kClear;
    }
    page.dirty = true;
    slot->page = int(pages_.size()) - 1;
    slot->rect = RECT{x, y, x + width, y + height};
    return true;
}

bool GlyphAtlas::Place(Page& page, int width, int height, int* x, int* y) {
    // When the glyph does not fit the rest of this shelf, a new shelf starts below the tallest
    // glyph on the current one.
    if (page.shelfX + width + kGap > page.size) {
        // Next shelf below the current one.
        page.shelfY += page.shelfHeight + kGap;
        page.shelfX = kGap;
        page.shelfHeight = 0;
    }
    // This is checked again after the shelf change, because a glyph can still be too wide for an
    // empty shelf or too tall for the page.
    if (page.shelfX + width + kGap > page.size || page.shelfY + height + kGap > page.size) return false;
    *x = page.shelfX;
    *y = page.shelfY;
    page.shelfX += width + kGap;
    page.shelfHeight = std::max(page.shelfHeight, height);
    return true;
}

bool GlyphAtlas::AddPage(int minimumSize) {
    int size = kPageSize;
    while (size < minimumSize && size < kMaxPageSize) size *= 2;
    if (size < minimumSize) return false;
    Page page;
    if (FAILED(device_->CreateTexture(UINT(size), UINT(size), 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                      page.texture.Put(), nullptr)) ||
        !page.texture)
        return false;
    page.size = size;
    page.pixels.assign(size_t(size) * size, kClear);
    page.shelfX = page.shelfY = kGap;
    page.dirty = true;
    pages_.push_back(std::move(page));
    return true;
}

bool GlyphAtlas::Upload() {
    bool ok = true;
    for (Page& page : pages_)
        if (page.dirty) ok = UploadPage(page) && ok;
    return ok;
}

bool GlyphAtlas::UploadPage(Page& page) {
    D3DLOCKED_RECT locked{};
    if (FAILED(page.texture->LockRect(0, &locked, nullptr, 0)) || locked.pBits == nullptr) return false;
    const size_t rowBytes = size_t(page.size) * sizeof(std::uint32_t);
    if (locked.Pitch < 0 || size_t(locked.Pitch) < rowBytes) {
        page.texture->UnlockRect(0);
        return false;
    }
    auto* out = static_cast<std::uint8_t*>(locked.pBits);
    for (int row = 0; row < page.size; ++row)
        std::memcpy(out + size_t(row) * locked.Pitch, &page.pixels[size_t(row) * page.size], rowBytes);
    page.texture->UnlockRect(0);
    page.dirty = false;
    return true;
}

IDirect3DTexture9* GlyphAtlas::Texture(int page) const {
    if (page < 0 || page >= int(pages_.size())) return nullptr;
    return pages_[size_t(page)].texture.Get();
}

}  // namespace platform::text
