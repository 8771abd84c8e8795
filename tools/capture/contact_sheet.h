// The contact sheet: the written pictures shrunk to tiles, laid out in rows
// in the order they were added, each with its pass number beneath it.
//
// What it does: keeps one small tile per added picture (a box-filtered
// reduction to kTileWidth pixels across, the picture's aspect kept) and
// composes them into one picture on a dark grey ground, at most kMaxColumns
// tiles to a row. Labels are drawn with a built-in 5 x 7 digit font.
//
// What it does NOT do: keep the full pictures (only the tiles), or label
// anything but non-negative numbers.
#pragma once

#include <cstddef>
#include <vector>

#include "tools/capture/png_file.h"

namespace capture {

class ContactSheet {
public:
    static constexpr int kTileWidth = 160;
    static constexpr int kMaxColumns = 8;
    static constexpr int kGap = 4;          // around and between tiles
    static constexpr int kLabelHeight = 18;  // strip under each tile
    static constexpr std::uint8_t kGround = 40;

    // Pictures after the first must have the first one's size; others are
    // refused (false).
    bool Add(int label, const RgbPicture& picture);
    std::size_t size() const { return tiles_.size(); }

    int Columns() const;
    int TileHeight() const { return tileHeight_; }
    // Top-left corner of tile i in the composed sheet.
    void TileOrigin(std::size_t i, int* x, int* y) const;

    // The sheet; empty when nothing was added.
    RgbPicture Compose() const;

private:
    struct Tile {
        int label;
        RgbPicture picture;
    };

    int sourceWidth_ = 0, sourceHeight_ = 0, tileHeight_ = 0;
    std::vector<Tile> tiles_;
};

// The box-filtered reduction of a picture to width x height (both no larger
// than the picture's). Also used by the tests that check the sheet.
RgbPicture Shrink(const RgbPicture& picture, int width, int height);

}  // namespace capture
