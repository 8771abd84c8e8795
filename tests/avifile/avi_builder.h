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

// A file of one compressed video stream whose chunks the test writes itself,
// with an index that may name a chunk many times (as a hostile file's may).
struct CodedAviBuild {
    const char* fourcc = "XVID";  // strh handler and strf compression
    int width = 64;
    int height = 64;
    std::vector<std::vector<std::uint8_t>> chunks;  // '00dc' chunks of 'movi', in this order
    std::vector<std::uint32_t> index;  // which chunk each idx1 entry names; empty: each chunk once
    bool key_flags = false;  // every idx1 entry flagged as a key frame
};

std::vector<std::uint8_t> BuildCodedAvi(const CodedAviBuild& build);

// MPEG-4 Part 2 (XVID) bitstream pieces written bit by bit: the header of a
// simple-profile video object layer of width x height at 15 pictures a
// second, and a picture that is "not coded" (a placeholder that gives no
// picture of its own; `number` is its time stamp).
std::vector<std::uint8_t> Mpeg4LayerHeader(int width, int height);
std::vector<std::uint8_t> Mpeg4NotCodedPicture(int number);

// A 64 x 64 XVID stream that gives no picture at all: `chunks` placeholder
// pictures, the first behind the layer header, named by `named` index
// entries in turn (each once when named equals chunks), flagged as key
// frames or not. The hostile files of the work-bound tests and fuzz
// regression inputs.
std::vector<std::uint8_t> BuildPlaceholderAvi(int chunks, int named, bool key_flags);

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
