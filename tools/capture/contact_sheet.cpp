/*
 * Builds the contact sheet: each added picture is shrunk once by Shrink to a fixed-width tile and
 * kept with its label, and Compose lays the tiles out in rows on a grey ground with the label
 * drawn underneath in a small built-in digit font. The first picture added fixes the size every
 * later one must have and the tile height. Columns and TileOrigin give the layout that Compose
 * uses, so the sheet's size and tile positions follow from the number of tiles alone.
 */
#include "tools/capture/contact_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace capture {

namespace {

// Digits 0-9, 5 x 7, one byte a row, bit 4 the leftmost column.
constexpr std::uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
};
constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGlyphAdvance = 6;
constexpr int kLabelScale = 2;

// Labels are centred on centreX: '120' is (3 * 6 - 1) * 2 = 34 pixels wide, so drawing starts 17
// pixels left of the centre; each font pixel becomes a 2 x 2 block and anything past the sheet's
// edge is left out.
void DrawNumber(RgbPicture& sheet, int centreX, int top, int number) {
    // Negative numbers are drawn as 0, since the font has no minus sign.
    const std::string digits = std::to_string(std::max(number, 0));
    const int width = (int(digits.size()) * kGlyphAdvance - 1) * kLabelScale;
    int x = centreX - width / 2;
    for (char c : digits) {
        const std::uint8_t* rows = kDigits[c - '0'];
        for (int gy = 0; gy < kGlyphHeight * kLabelScale; ++gy)
            for (int gx = 0; gx < kGlyphWidth * kLabelScale; ++gx) {
                // Bit 4 (0x10) is column 0, so the column shifts the mask right; dividing by
                // kLabelScale maps the enlarged grid back to the 5 x 7 font.
                if (!(rows[gy / kLabelScale] & (0x10 >> (gx / kLabelScale)))) continue;
                const int px = x + gx, py = top + gy;
                if (px < 0 || py < 0 || px >= sheet.width || py >= sheet.height) continue;
                std::memset(sheet.Pixel(px, py), 255, 3);
            }
        x += kGlyphAdvance * kLabelScale;
    }
}

}  // namespace

// Each output pixel is the rounded mean of the source block it covers: 640 x 480 to 160 x 120
// averages 4 x 4 = 16 pixels. An empty picture comes back when the target is empty or larger than
// the source.
RgbPicture Shrink(const RgbPicture& picture, int width, int height) {
    RgbPicture out;
    if (width <= 0 || height <= 0 || picture.width < width || picture.height < height) return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(std::size_t(width) * height * 3);
    for (int ty = 0; ty < height; ++ty) {
        // Integer bounds split the source rows between output rows without gaps or overlap; since
        // the target is no larger than the source each block has at least one pixel, so count
        // below is never zero.
        const int y0 = ty * picture.height / height, y1 = (ty + 1) * picture.height / height;
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = tx * picture.width / width, x1 = (tx + 1) * picture.width / width;
            unsigned sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 3; ++c) sum[c] += picture.Pixel(x, y)[c];
            const unsigned count = unsigned((y1 - y0) * (x1 - x0));
            // Adding count / 2 rounds to nearest instead of down.
            for (int c = 0; c < 3; ++c) out.Pixel(tx, ty)[c] = std::uint8_t((sum[c] + count / 2) / count);
        }
    }
    return out;
}

bool ContactSheet::Add(int label, const RgbPicture& picture) {
    if (tiles_.empty()) {
        // The first picture must be at least a tile wide so that Shrink can reduce it; its aspect
        // sets the tile height, 160 * 480 / 640 = 120 for the demo's pictures.
        if (picture.width < kTileWidth || picture.height <= 0) return false;
        sourceWidth_ = picture.width;
        sourceHeight_ = picture.height;
        tileHeight_ = std::max(1, int(std::lround(double(kTileWidth) * picture.height / picture.width)));
    } else if (picture.width != sourceWidth_ || picture.height != sourceHeight_) {
        return false;
    }
    RgbPicture tile = Shrink(picture, kTileWidth, tileHeight_);
    if (tile.rgb.empty()) return false;
    tiles_.push_back(Tile{label, std::move(tile)});
    return true;
}

// About square: ceil(sqrt(n)) columns, so 10 tiles take 4 columns in 3 rows, while 751 tiles give
// 28, held to 8.
int ContactSheet::Columns() const {
    if (tiles_.empty()) return 0;
    const int square = int(std::ceil(std::sqrt(double(tiles_.size()))));
    return std::clamp(square, 1, kMaxColumns);
}

// Tiles fill rows left to right: with 4 columns and 120-pixel tiles, tile 5 is at column 1, row 1,
// x = 4 + 164 = 168, y = 4 + 142 = 146.
void ContactSheet::TileOrigin(std::size_t i, int* x, int* y) const {
    const int columns = std::max(Columns(), 1);
    *x = kGap + int(i % columns) * (kTileWidth + kGap);
    *y = kGap + int(i / columns) * (tileHeight_ + kLabelHeight + kGap);
}

RgbPicture ContactSheet::Compose() const {
    RgbPicture sheet;
    if (tiles_.empty()) return sheet;
    const int columns = Columns();
    const int rows = int((tiles_.size() + columns - 1) / columns);
    // Four columns of 160-pixel tiles give 4 + 4 * 164 = 660 pixels across.
    sheet.width = kGap + columns * (kTileWidth + kGap);
    sheet.height = kGap + rows * (tileHeight_ + kLabelHeight + kGap);
    sheet.rgb.assign(std::size_t(sheet.width) * sheet.height * 3, kGround);
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        int x = 0, y = 0;
        TileOrigin(i, &x, &y);
        const RgbPicture& tile = tiles_[i].picture;
        for (int ty = 0; ty < tile.height; ++ty)
            std::memcpy(sheet.Pixel(x, y + ty), tile.Pixel(0, ty), std::size_t(tile.width) * 3);
        // The 14-pixel label is centred in the 18-pixel strip, 2 pixels below the tile.
        const int labelTop = y + tileHeight_ + (kLabelHeight - kGlyphHeight * kLabelScale) / 2;
        DrawNumber(sheet, x + kTileWidth / 2, labelTop, tiles_[i].label);
    }
    return sheet;
}

}  // namespace capture
