// The same AVI file with its video pictures declared 1, 2, 3 or 5 pixels
// wide: the coded pictures are then scaled down to that width, the sizes at
// which libswscale writes past the end of its rows. The fuzz entries run
// every input a second time so, whatever width the input itself declares.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/fuzz_entries.h"

namespace fuzz {

// Empty when the bytes have no video stream format to rewrite. The width
// is picked from the bytes, so that the fuzzer reaches each of the four.
std::optional<std::vector<std::uint8_t>> Narrowed(Bytes bytes);

}  // namespace fuzz
