// Builds small uncompressed AVI files in memory for the AVI tests: each frame
// a colour gradient with its number drawn as blocks (frame_number.h), in the
// layouts the reader must handle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AviBuild {
    enum class Index { relative, absolute, none };

    int width = 66;   // not a multiple of 4 pixels: rows need padding
    int height = 64;
    int bits = 24;    // 24 or 32
    bool top_down = false;      // negative biHeight
    std::vector<int> frames;    // the number each frame shows; -1: a zero-byte (dropped) chunk
    Index index = Index::relative;
    bool rec_lists = false;     // each frame with its audio chunk in a LIST 'rec '
    std::uint32_t start = 0;    // strh dwStart of the video stream
};

std::vector<std::uint8_t> BuildAvi(const AviBuild& build);

// The whole file at path; empty when it cannot be read.
std::vector<std::uint8_t> ReadBytes(const std::string& path);

// Where the first (or, with last, the last) fourcc stands in bytes; bytes.size() when nowhere.
std::size_t FindFourcc(const std::vector<std::uint8_t>& bytes, const char* fourcc, bool last = false);

// Writes bytes to a fresh file in the temporary directory and removes it
// when the object goes.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
