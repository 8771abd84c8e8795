// Writes the seed files of the fuzz corpora that are made in code: small
// uncompressed AVI files in each index layout the reader handles, packed
// DIBs in each depth and row order the texture loader reads, and the
// regression inputs built as a hostile file would be.
//
// Usage: fuzz_seed_maker AVI_DIR DIB_DIR REGRESSION_DIR
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/avifile/avi_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Save(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) std::fprintf(stderr, "fuzz_seed_maker: cannot write %s\n", path.c_str());
    return bool(out);
}

struct AviSeed {
    const char* name;
    AviBuild build;
};

std::vector<AviSeed> AviSeeds() {
    auto small = [](AviBuild b) {
        b.width = 10;  // rows need padding at 24 bits
        b.height = 6;
        return b;
    };
    return {
        {"raw24-relative-index.avi", small({.frames = {0, 1, 2}})},
        {"raw32-absolute-index-top-down.avi",
         small({.bits = 32, .top_down = true, .frames = {0, 1, 2}, .index = AviBuild::Index::absolute})},
        {"raw24-no-index-rec-lists.avi",
         small({.frames = {0, 1, 2}, .index = AviBuild::Index::none, .rec_lists = true})},
        {"raw24-rec-lists-indexed.avi", small({.frames = {0, 1}, .rec_lists = true})},
        {"raw24-dropped-frames-late-start.avi", small({.frames = {0, -1, 2, -1}, .start = 5})},
        {"raw24-empty-stream.avi", small({.frames = {}})},
    };
}

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

struct DibSeed {
    const char* name;
    int width, height, bits;
    std::uint32_t header_size = 40;
    std::uint32_t colors_used = 0;  // 8 bits: 0 means a full table
};

// A packed DIB: header, colour table for 8 bits, rows padded to 4 bytes,
// filled with a pattern that differs per pixel and per channel.
Bytes MakeDib(const DibSeed& seed) {
    Bytes b;
    const std::uint32_t stride = (std::uint32_t(seed.width) * seed.bits / 8 + 3) & ~3u;
    const std::uint32_t rows = std::uint32_t(seed.height < 0 ? -seed.height : seed.height);
    Put32(b, seed.header_size);
    Put32(b, std::uint32_t(seed.width));
    Put32(b, std::uint32_t(seed.height));
    Put16(b, 1);
    Put16(b, std::uint16_t(seed.bits));
    Put32(b, 0);  // BI_RGB
    Put32(b, stride * rows);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, seed.colors_used);
    Put32(b, 0);
    b.resize(seed.header_size, 0);
    if (seed.bits == 8) {
        const std::uint32_t colors = seed.colors_used ? seed.colors_used : 256;
        for (std::uint32_t i = 0; i < colors; ++i) Put32(b, (i * 0x010305u) & 0xFFFFFFu);
    }
    for (std::uint32_t y = 0; y < rows; ++y)
        for (std::uint32_t x = 0; x < stride; ++x) b.push_back(std::uint8_t(x * 7 + y * 13));
    return b;
}

const DibSeed kDibSeeds[] = {
    {"dib8-16-colours-bottom-up.dib", 5, 3, 8, 40, 16},
    {"dib8-full-table-top-down.dib", 4, -4, 8},
    {"dib24-bottom-up-padded.dib", 5, 3, 24},
    {"dib24-frame-like.dib", 16, 16, 24},
    {"dib32-top-down.dib", 3, -5, 32},
    {"dib24-v5-header.dib", 6, 2, 24, 124},
};

// Streams of placeholder pictures that cost a decoder without bounds work:
// 2000 without a key flag (the last frame cost about 2000 * 2000 decoder
// calls) and one chunk that the index names 4000 times (frame 0 fed the
// whole stream), each within the fuzzers' 64 KB.
struct RegressionSeed {
    const char* name;
    int chunks, named;
};
const RegressionSeed kRegressionSeeds[] = {
    {"xvid-2000-placeholders-without-key-flags.avi", 2000, 2000},
    {"xvid-one-placeholder-indexed-4000-times.avi", 1, 4000},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fuzz_seed_maker AVI_DIR DIB_DIR REGRESSION_DIR\n");
        return 2;
    }
    bool ok = true;
    for (const AviSeed& seed : AviSeeds()) ok &= Save(std::string(argv[1]) + "/" + seed.name, BuildAvi(seed.build));
    for (const DibSeed& seed : kDibSeeds) ok &= Save(std::string(argv[2]) + "/" + seed.name, MakeDib(seed));
    for (const RegressionSeed& seed : kRegressionSeeds)
        ok &= Save(std::string(argv[3]) + "/" + seed.name, BuildPlaceholderAvi(seed.chunks, seed.named, false));
    return ok ? 0 : 1;
}
