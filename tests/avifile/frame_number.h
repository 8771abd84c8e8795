// Reads the frame number that the project's test clips carry as a row of
// black and white blocks (assets/make_clip.sh draws them): in a 128 x 128
// picture, a black band at rows 96..127 and ten 12 x 24 cells at
// x = 4 + 12 c, rows 100..123; cell 0 is always white, cells 1..9 hold bits
// 8..0 of the number. Pictures of another size are read at the same relative
// places. Tests of any area can use it on a decoded frame.
#pragma once

#include "platform/vfw.h"

#include <cstdint>

// The number in a packed 24- or 32-bit BI_RGB DIB (header, then rows padded
// to 4 bytes, bottom-up for a positive height); -1 when the picture does not
// show a readable number (no white guard cell, a cell neither black nor white).
int ReadFrameNumber(const BITMAPINFOHEADER* dib);

// Draws the blocks of `number` into a top-down 24-bit BGR picture
// (width x height, `stride` bytes per row), for test files made in code.
void DrawFrameNumber(std::uint8_t* pixels, int width, int height, int stride, int number);
