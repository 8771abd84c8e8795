// The same AVI file with its video pictures declared 1, 2, 3 or 5 pixels
// wide: the coded pictures are then scaled down to that width, the sizes at
// which libswscale writes past the end of its rows. The fuzz entries run
// every input a second time so, whatever width the input itself declares.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "platform/avifile/riff_reader.h"

namespace fuzz {

// A number made from the bytes, for the entries' choices among variants:
// the same input always takes the same, and the fuzzer reaches each.
std::uint32_t Pick(Bytes bytes);

// Empty when the bytes have no video stream format to rewrite (layout: what
// the reader read of them). The width is picked from the bytes (Pick % 4).
std::optional<std::vector<std::uint8_t>> Narrowed(Bytes bytes, const std::optional<platform::avi::AviLayout>& layout);

}  // namespace fuzz
