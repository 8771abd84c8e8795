/*
 * Writes and reads a frame number as a row of black and white cells in a picture's lower band.
 * DrawFrameNumber blacks the band, then whitens cell 0 and one cell for each set bit.
 * ReadFrameNumber checks the DIB header, then samples the centre of each cell through
 * Picture::Luma, which maps 128 x 128 coordinates onto the real size and flips bottom-up rows.
 */
#include "tests/avifile/frame_number.h"

#include <cstdlib>

namespace {

constexpr int kCells = 10;
constexpr int kCellWidth = 12;
constexpr int kFirstCellX = 4;
constexpr int kBandTop = 96;
constexpr int kCellTop = 100;
constexpr int kCellBottom = 124;
constexpr int kBright = 160;  // compression smears edges, so read cell centres
constexpr int kDark = 96;     // against wide thresholds

struct Picture {
    const std::uint8_t* pixels;
    int width, height, stride, bytes_per_pixel;
    bool bottom_up;

    // Mean luma of a rectangle given in 128 x 128 coordinates, top-down.
    int Luma(int x0, int y0, int x1, int y1) const {
        // Integer scaling: at a width of 256, x0 = 4 maps to pixel 8; a rectangle that shrinks to
        // nothing gives count 0 and so luma 0.
        const int px0 = x0 * width / 128, px1 = x1 * width / 128;
        const int py0 = y0 * height / 128, py1 = y1 * height / 128;
        long sum = 0, count = 0;
        for (int y = py0; y < py1; ++y) {
            const std::uint8_t* row = pixels + std::size_t(bottom_up ? height - 1 - y : y) * stride;
            for (int x = px0; x < px1; ++x, ++count) {
                const std::uint8_t* p = row + x * bytes_per_pixel;  // B, G, R
                // The weights add up to 256, so after the shift pure white gives 255 and pure
                // black 0.
                sum += (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
            }
        }
        return count ? int(sum / count) : 0;
    }
};

}  // namespace

int ReadFrameNumber(const BITMAPINFOHEADER* dib) {
    if (!dib || dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biCompression != BI_RGB) return -1;
    if (dib->biBitCount != 24 && dib->biBitCount != 32) return -1;
    if (dib->biWidth < 32 || dib->biWidth > 16384 || dib->biHeight == 0) return -1;
    const int height = std::abs(dib->biHeight);
    if (height < 32 || height > 16384) return -1;
    // Rows are padded to 4 bytes: 66 pixels at 24 bits make 198 bytes, so (198 + 3) & ~3 gives a
    // stride of 200.
    const Picture picture{reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize,
                          int(dib->biWidth),
                          height,
                          (int(dib->biWidth) * dib->biBitCount / 8 + 3) & ~3,
                          dib->biBitCount / 8,
                          dib->biHeight > 0};

    // Six rows are trimmed from each end of the cells, so only rows 106..117 are sampled.
    const int top = kCellTop + 6, bottom = kCellBottom - 6;
    // The margins left and right of the cells must be dark; otherwise the picture carries no band.
    if (picture.Luma(0, top, 3, bottom) > kDark || picture.Luma(125, top, 128, bottom) > kDark) return -1;
    int number = 0;
    for (int cell = 0; cell < kCells; ++cell) {
        const int x = kFirstCellX + kCellWidth * cell;
        // Only the inner six of a cell's twelve columns are sampled; for cell 1 (x = 16) that is
        // columns 19..24.
        const int luma = picture.Luma(x + 3, top, x + kCellWidth - 3, bottom);
        // A mid-grey cell is neither bit, so the whole number is refused.
        if (luma > kDark && luma < kBright) return -1;
        const bool white = luma >= kBright;
        if (cell == 0) {
            if (!white) return -1;
        } else {
            // The most significant bit comes first: for 5, cells 7 and 9 are white.
            number = number * 2 + (white ? 1 : 0);
        }
    }
    return number;
}

void DrawFrameNumber(std::uint8_t* pixels, int width, int height, int stride, int number) {
    auto fill = [&](int x0, int y0, int x1, int y1, std::uint8_t value) {
        for (int y = y0 * height / 128; y < y1 * height / 128; ++y)
            for (int x = x0 * width / 128; x < x1 * width / 128; ++x)
                for (int c = 0; c < 3; ++c) pixels[std::size_t(y) * stride + x * 3 + c] = value;
    };
    fill(0, kBandTop, 128, 128, 0);
    for (int cell = 0; cell < kCells; ++cell) {
        // Cell c carries bit 9 - c, so only bits 8..0 are drawn; 600 would read back as 88.
        const bool white = cell == 0 || (number >> (kCells - 1 - cell)) & 1;
        const int x = kFirstCellX + kCellWidth * cell;
        if (white) fill(x, kCellTop, x + kCellWidth, kCellBottom, 255);
    }
}
