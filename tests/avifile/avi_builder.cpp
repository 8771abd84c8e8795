/*
 * Builds AVI files byte by byte in memory for the tests and puts them on disk. RiffWriter appends
 * chunks and patches each size when the chunk closes, and BitWriter packs the MPEG-4 header bits.
 * BuildAvi writes uncompressed frames, each a gradient with its number drawn on it and followed by
 * a three-byte audio chunk. BuildCodedAvi wraps chunks that the caller supplies in an index that
 * may name a chunk more than once, and BuildPlaceholderAvi fills it with not-coded MPEG-4
 * pictures. TempFile, ReadBytes and FindFourcc let a test write, reload and patch these files.
 */
#include "tests/avifile/avi_builder.h"

#include "tests/avifile/frame_number.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Integers are copied in the host's byte order, so the files are little-endian RIFF only on a
// little-endian host. Open and Close must pair in stack order, because Close patches the most
// recently opened header.
class RiffWriter {
public:
    void U16(std::uint16_t v) { Bytes(&v, 2); }
    void U32(std::uint32_t v) { Bytes(&v, 4); }
    void FourCC(const char* id) { Bytes(id, 4); }
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        out.insert(out.end(), p, p + size);
    }
    // Opens a chunk (or a list, with its type); returns the header's position.
    std::size_t Open(const char* id, const char* type = nullptr) {
        const std::size_t at = out.size();
        FourCC(id);
        // This size placeholder is overwritten by Close once the body is known.
        U32(0);
        if (type) FourCC(type);
        open_.push_back(at);
        return at;
    }
    void Close() {
        const std::size_t at = open_.back();
        open_.pop_back();
        // The size counts everything after the 8-byte header, including a list's type fourcc. For
        // the 3-byte sound chunk it is 11 - 8 = 3.
        const std::uint32_t size = std::uint32_t(out.size() - at - 8);
        std::memcpy(out.data() + at + 4, &size, 4);
        // The pad byte is added after the size is written, so it is not counted. The 3-byte chunk
        // says 3 but takes 12 bytes in the file.
        if (size & 1) out.push_back(0);
    }
    // Returns the header position, which the idx1 offsets are computed from.
    std::size_t Chunk(const char* id, const void* data, std::size_t size) {
        const std::size_t at = Open(id);
        Bytes(data, size);
        Close();
        return at;
    }

    std::vector<std::uint8_t> out;

private:
    std::vector<std::size_t> open_;
};

// Draws the frame top-down in packed 24-bit RGB, then copies each pixel into a DIB with padded
// rows in the requested bit depth and row order. The gradient bytes wrap: x * 4 returns to 0 at x
// = 64.
std::vector<std::uint8_t> Picture(const AviBuild& build, int number) {
    const int top_down_stride = build.width * 3;
    std::vector<std::uint8_t> rgb(std::size_t(top_down_stride) * build.height);
    for (int y = 0; y < build.height; ++y)
        for (int x = 0; x < build.width; ++x) {
            std::uint8_t* p = &rgb[std::size_t(y) * top_down_stride + x * 3];
            p[0] = std::uint8_t(x * 4);
            p[1] = std::uint8_t(y * 4);
            p[2] = std::uint8_t(number * 8);
        }
    DrawFrameNumber(rgb.data(), build.width, build.height, top_down_stride, number);

    const int bytes = build.bits / 8;
    // Rows are rounded up to 4 bytes. With width 66 at 24 bits, 198 becomes 200.
    const std::size_t stride = std::size_t(build.width * bytes + 3) & ~std::size_t(3);
    std::vector<std::uint8_t> dib(stride * build.height, 0);
    for (int y = 0; y < build.height; ++y) {
        // Unless top_down is set, the DIB is bottom-up, so image row y lands at row height - 1 -
        // y.
        const int row = build.top_down ? y : build.height - 1 - y;
        for (int x = 0; x < build.width; ++x) {
            std::memcpy(&dib[row * stride + x * bytes], &rgb[std::size_t(y) * top_down_stride + x * 3], 3);
            if (bytes == 4) dib[row * stride + x * bytes + 3] = 0x80;
        }
    }
    return dib;
}

void StreamHeader(RiffWriter& w, const char* type, const char* handler, std::uint32_t scale, std::uint32_t rate,
                  std::uint32_t start, std::uint32_t length) {
    w.Open("strh");
    w.FourCC(type);
    w.Bytes(handler, 4);
    // After the handler come flags, priority and language, initial frames, scale, rate, start,
    // length, buffer size, quality and sample size. Rate / scale = 15 / 1 gives 15 frames a
    // second, and 0xFFFFFFFF is the default quality.
    for (std::uint32_t v : {0u, 0u, 0u, scale, rate, start, length, 0u, 0xFFFFFFFFu, 0u}) w.U32(v);
    for (int i = 0; i < 4; ++i) w.U16(0);  // rcFrame
    w.Close();
}

// Bits, most significant first, as MPEG video writes them.
class BitWriter {
public:
    // Writes the low `bits` bits of value, high bit first, and starts a new zero byte whenever the
    // previous one is full.
    void Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ == 0) out.push_back(0);
            if ((value >> i) & 1u) out.back() |= std::uint8_t(0x80u >> used_);
            used_ = (used_ + 1) % 8;
        }
    }
    void StartCode(std::uint8_t code) {
        for (std::uint8_t byte : {0, 0, 1}) Put(byte, 8);
        Put(code, 8);
    }
    // next_start_code(): a zero bit, then ones up to the byte boundary.
    void Stuff() {
        // Always writes at least one bit. With 3 bits used it adds a 0 and four 1s; when already
        // aligned it adds a whole byte, 0 followed by seven 1s.
        Put(0, 1);
        while (used_ != 0) Put(1, 1);
    }

    std::vector<std::uint8_t> out;

private:
    int used_ = 0;  // bits of the last byte in use
};

// A resolution of 15 ticks a second needs 4 bits for the time increments 0 to 14.
constexpr int kMpeg4TimeResolution = 15;  // 4 bits of time increment
constexpr int kMpeg4TimeBits = 4;

}  // namespace

// Writes the VOL fields in the order the syntax fixes, with marker bits between them; width and
// height take 13 bits each.
std::vector<std::uint8_t> Mpeg4LayerHeader(int width, int height) {
    BitWriter b;
    b.StartCode(0x00);  // video object
    b.StartCode(0x20);  // video object layer
    b.Put(0, 1);        // random_accessible_vol
    b.Put(1, 8);        // video_object_type_indication: simple
    b.Put(0, 1);        // is_object_layer_identifier
    b.Put(1, 4);        // aspect_ratio_info: square pixels
    b.Put(0, 1);        // vol_control_parameters
    b.Put(0, 2);        // video_object_layer_shape: rectangular
    b.Put(1, 1);        // marker
    b.Put(kMpeg4TimeResolution, 16);
    b.Put(1, 1);        // marker
    b.Put(0, 1);        // fixed_vop_rate
    b.Put(1, 1);        // marker
    b.Put(std::uint32_t(width), 13);
    b.Put(1, 1);        // marker
    b.Put(std::uint32_t(height), 13);
    b.Put(1, 1);        // marker
    b.Put(0, 1);        // interlaced
    b.Put(1, 1);        // obmc_disable
    b.Put(0, 1);        // sprite_enable
    b.Put(0, 1);        // not_8_bit
    b.Put(0, 1);        // quant_type
    b.Put(1, 1);        // complexity_estimation_disable
    b.Put(1, 1);        // resync_marker_disable
    b.Put(0, 1);        // data_partitioned
    b.Put(0, 1);        // scalability
    b.Stuff();
    return b.out;
}

std::vector<std::uint8_t> Mpeg4NotCodedPicture(int number) {
    BitWriter b;
    b.StartCode(0xB6);  // video object plane
    b.Put(1, 2);        // vop_coding_type: P
    b.Put(0, 1);        // modulo_time_base: no whole second passed
    b.Put(1, 1);        // marker
    // The time stamp wraps at the resolution, so picture 17 is stamped 2.
    b.Put(std::uint32_t(number % kMpeg4TimeResolution), kMpeg4TimeBits);
    b.Put(1, 1);        // marker
    b.Put(0, 1);        // vop_coded: not coded
    b.Stuff();
    return b.out;
}

std::vector<std::uint8_t> BuildCodedAvi(const CodedAviBuild& build) {
    RiffWriter w;
    w.Open("RIFF", "AVI ");
    w.Open("LIST", "hdrl");
    // The idx1 entry count, not the chunk count, sets avih total frames and the strh length.
    const std::size_t entries = build.index.empty() ? build.chunks.size() : build.index.size();
    w.Open("avih");
    // The fields are 66666 µs a frame (about 1/15 s), flag 0x10 for has-index, the total frames,
    // one stream, and the width and height.
    for (std::uint32_t v : {66666u, 0u, 0u, 0x10u, std::uint32_t(entries), 0u, 1u, 0u, std::uint32_t(build.width),
                            std::uint32_t(build.height), 0u, 0u, 0u, 0u})
        w.U32(v);
    w.Close();
    w.Open("LIST", "strl");
    StreamHeader(w, "vids", build.fourcc, 1, 15, 0, std::uint32_t(entries));
    w.Open("strf");
    // A 40-byte BITMAPINFOHEADER with 1 plane, 12 bits, the fourcc as compression, and image size
    // w * h * 3 / 2, which is 6144 for 64 x 64.
    for (std::uint32_t v : {40u, std::uint32_t(build.width), std::uint32_t(build.height)}) w.U32(v);
    w.U16(1);
    w.U16(12);
    w.FourCC(build.fourcc);
    w.U32(std::uint32_t(build.width * build.height * 3 / 2));
    for (int i = 0; i < 4; ++i) w.U32(0);
    w.Close();
    w.Close();  // strl
    w.Close();  // hdrl

    std::vector<std::size_t> at;
    // Points at the 'movi' type fourcc, the origin of idx1 offsets, so the first chunk's offset is
    // 4.
    const std::size_t movi = w.Open("LIST", "movi") + 8;
    for (const auto& chunk : build.chunks) at.push_back(w.Chunk("00dc", chunk.data(), chunk.size()));
    w.Close();  // movi

    w.Open("idx1");
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t chunk = build.index.empty() ? i : build.index[i];
        w.FourCC("00dc");
        // 0x10 marks every entry as a key frame.
        w.U32(build.key_flags ? 0x10u : 0u);
        w.U32(std::uint32_t(at[chunk] - movi));
        w.U32(std::uint32_t(build.chunks[chunk].size()));
    }
    w.Close();
    w.Close();  // RIFF
    return w.out;
}

std::vector<std::uint8_t> BuildPlaceholderAvi(int chunks, int named, bool key_flags) {
    CodedAviBuild build;
    build.key_flags = key_flags;
    for (int i = 0; i < chunks; ++i) build.chunks.push_back(Mpeg4NotCodedPicture(i));
    const std::vector<std::uint8_t> header = Mpeg4LayerHeader(build.width, build.height);
    // Only the first chunk carries the layer header, so decoding needs to start there.
    if (!build.chunks.empty()) build.chunks[0].insert(build.chunks[0].begin(), header.begin(), header.end());
    // When named equals chunks the index stays empty, which BuildCodedAvi reads as each chunk
    // named once. Otherwise entries cycle: with 3 chunks and 7 named, the order is 0,1,2,0,1,2,0.
    if (named != chunks)
        for (int i = 0; i < named; ++i) build.index.push_back(std::uint32_t(i % chunks));
    return BuildCodedAvi(build);
}

std::vector<std::uint8_t> BuildAvi(const AviBuild& build) {
    RiffWriter w;
    w.Open("RIFF", "AVI ");
    w.Open("LIST", "hdrl");
    w.Open("avih");
    // The has-index flag is cleared when no idx1 is written, and there are two streams, video and
    // audio.
    for (std::uint32_t v : {66666u, 0u, 0u, build.index == AviBuild::Index::none ? 0u : 0x10u,
                            std::uint32_t(build.frames.size()), 0u, 2u, 0u, std::uint32_t(build.width),
                            std::uint32_t(build.height), 0u, 0u, 0u, 0u})
        w.U32(v);
    w.Close();

    w.Open("LIST", "strl");
    StreamHeader(w, "vids", "\0\0\0\0", 1, 15, build.start, std::uint32_t(build.frames.size()));
    w.Open("strf");
    // A negative biHeight marks a top-down DIB.
    for (std::uint32_t v : {40u, std::uint32_t(build.width), std::uint32_t(build.top_down ? -build.height : build.height)})
        w.U32(v);
    w.U16(1);
    w.U16(std::uint16_t(build.bits));
    // These zeros are BI_RGB compression, image size, the two resolutions and the two colour
    // counts.
    for (int i = 0; i < 6; ++i) w.U32(0);
    w.Close();
    w.Close();

    w.Open("LIST", "strl");
    // Each frame carries three one-byte samples at 8000 Hz, so the audio length is frames * 3.
    StreamHeader(w, "auds", "\0\0\0\0", 1, 8000, 0, std::uint32_t(build.frames.size() * 3));
    w.Open("strf");
    // A WAVEFORMATEX for 8-bit mono PCM: 8000 samples a second, 8000 bytes a second, block align
    // 1, no extra bytes.
    for (std::uint16_t v : {1, 1}) w.U16(v);  // PCM, mono
    w.U32(8000);
    w.U32(8000);
    for (std::uint16_t v : {1, 8, 0}) w.U16(v);
    w.Close();
    w.Close();
    w.Close();  // hdrl

    struct Entry {
        const char* id;
        std::uint32_t flags;
        std::size_t at;
        std::uint32_t size;
    };
    std::vector<Entry> entries;
    const std::size_t movi = w.Open("LIST", "movi") + 8;
    for (int number : build.frames) {
        if (build.rec_lists) w.Open("LIST", "rec ");
        const std::uint8_t sound[3] = {0x80, 0x81, 0x7F};  // odd size: padded
        // Within each frame the audio chunk 01wb comes before the video chunk 00db. Both are
        // indexed as key frames.
        entries.push_back({"01wb", 0x10, w.Chunk("01wb", sound, 3), 3});
        // A negative frame number produces a zero-byte video chunk.
        const std::vector<std::uint8_t> picture = number >= 0 ? Picture(build, number) : std::vector<std::uint8_t>{};
        entries.push_back({"00db", 0x10, w.Chunk("00db", picture.data(), picture.size()),
                           std::uint32_t(picture.size())});
        if (build.rec_lists) w.Close();
    }
    w.Close();  // movi

    if (build.index != AviBuild::Index::none) {
        w.Open("idx1");
        for (const Entry& e : entries) {
            w.FourCC(e.id);
            w.U32(e.flags);
            // Absolute offsets count from the start of the file, that is, the header positions in
            // out.
            w.U32(std::uint32_t(build.index == AviBuild::Index::relative ? e.at - movi : e.at));
            w.U32(e.size);
        }
        w.Close();
    }
    w.Close();  // RIFF
    return w.out;
}

// When mkstemp fails, path_ stays empty. Partial writes are retried until done, and a write error
// leaves a short file.
TempFile::TempFile(const std::vector<std::uint8_t>& bytes) {
    const char* directory = std::getenv("TMPDIR");
    std::string pattern = std::string(directory && *directory ? directory : "/tmp") + "/avifile_test_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    path_ = pattern;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += std::size_t(wrote);
    }
    close(fd);
}

// Removes the file only if the constructor created one.
TempFile::~TempFile() {
    if (!path_.empty()) unlink(path_.c_str());
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t FindFourcc(const std::vector<std::uint8_t>& bytes, const char* fourcc, bool last) {
    // find_end gives the last match. Either search returns end when nothing matches, which maps to
    // bytes.size().
    const auto at = last ? std::find_end(bytes.begin(), bytes.end(), fourcc, fourcc + 4)
                         : std::search(bytes.begin(), bytes.end(), fourcc, fourcc + 4);
    return std::size_t(at - bytes.begin());
}
