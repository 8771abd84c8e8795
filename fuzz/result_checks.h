// Checks of what the parsers hand back, shared by the fuzz entries. Each
// returns what is wrong, or an empty text. They read every byte they are
// shown, so that a buffer too short for what its header says shows up as an
// out-of-bounds read under AddressSanitizer.
#pragma once

#include <string>

#include "platform/d3d9.h"
#include "platform/vfw.h"

namespace fuzz {

// A frame from the AVI module: a 40-byte header with BI_RGB, bits bits per
// pixel, the stream's width and |height|, bottom-up rows padded to 4 bytes
// and biSizeImage bytes of them behind the header, then its guard
// (CheckFrameGuard).
std::string CheckFrameDib(const BITMAPINFOHEADER* dib, int bits, LONG width, LONG height);

// The guard bytes behind a frame the module handed out (GuardedBuffer) are
// there, untouched, and in a sanitizer build poisoned: a library that wrote
// past the frame, or a frame handed out without its guard, fails.
std::string CheckFrameGuard(const BITMAPINFOHEADER* dib);

// A texture just made: width x height at level 0, `levels` levels (0, or
// more than the chain has: the full chain), each level lockable and
// readable over its whole size.
std::string CheckTexture(IDirect3DTexture9* texture, UINT width, UINT height, UINT levels);

}  // namespace fuzz
