// Damaged files: the demo's clip cut short, with wrong forms, huge or
// negative sizes and counts, an index pointing outside the file, garbage in
// frame data, random corruption. The module must refuse them or deliver null
// frames, never a crash, a read outside a buffer (run under AddressSanitizer)
// or a frame with the wrong picture.
#include "platform/avifile/riff_reader.h"
#include "tests/avifile/avi_builder.h"
#include "tests/avifile/avi_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace {

const std::vector<std::uint8_t>& Clip() {
    static const std::vector<std::uint8_t> bytes = ReadBytes(AVI_ASSETS_DIR "/clip.avi");
    return bytes;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    ASSERT_LE(at + 4, bytes.size());
    std::memcpy(bytes.data() + at, &value, 4);
}

struct Outcome {
    bool opened = false;
    int frames = 0;  // frames delivered
};

// Opens the file and asks for frames all over the stream through one
// decompressor. Every frame delivered must be a well-formed DIB and, when
// the pictures are meant to be intact, show its own number.
Outcome Probe(const std::vector<std::uint8_t>& bytes, bool pictures_intact) {
    TempFile file(bytes);
    AviClip clip(Avi(), file.path());
    Outcome outcome;
    if (!clip.ok()) return outcome;
    outcome.opened = true;
    const LONG start = Avi().AVIStreamStart(clip.stream);
    const LONG length = Avi().AVIStreamLength(clip.stream);
    EXPECT_GE(length, 0);
    PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
    if (!frames) return outcome;
    for (LONG n : {INT_MIN, -1, 0, 1, 2, 5, 150, 299, 300, 301, 374, length - 1, length, INT_MAX, 3}) {
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames, n));
        if (!dib) continue;
        ++outcome.frames;
        EXPECT_EQ(dib->biSize, 40u);
        EXPECT_EQ(dib->biBitCount, 24);
        EXPECT_GT(dib->biWidth, 0);
        EXPECT_GT(dib->biHeight, 0);
        EXPECT_EQ(dib->biSizeImage, DWORD(((dib->biWidth * 3 + 3) & ~3) * dib->biHeight));
        if (pictures_intact) {
            EXPECT_EQ(ReadFrameNumber(dib), LONG(std::int64_t(n) - start)) << "frame " << n;
        }
    }
    Avi().AVIStreamGetFrameClose(frames);
    return outcome;
}

class AviBadInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Avi().ok()) << Avi().error();
        ASSERT_GT(Clip().size(), 100000u) << "assets/clip.avi is missing";
    }
};

TEST_F(AviBadInput, TruncatedClipShowsOnlyWhatIsThere) {
    const std::size_t size = Clip().size();
    for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(12), std::size_t(100), std::size_t(2000),
                            std::size_t(4096), std::size_t(4110), std::size_t(30000), size / 2, size - 16,
                            size - 1}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const std::vector<std::uint8_t> bytes(Clip().begin(), Clip().begin() + std::ptrdiff_t(cut));
        const Outcome outcome = Probe(bytes, true);
        if (cut >= size / 2) {
            EXPECT_TRUE(outcome.opened);
            EXPECT_GT(outcome.frames, 0);
        }
    }
}

TEST_F(AviBadInput, OtherFilesAreRefused) {
    auto patched = [](const char* at, const char* with) {
        std::vector<std::uint8_t> bytes = Clip();
        std::memcpy(bytes.data() + FindFourcc(bytes, at), with, 4);
        return bytes;
    };
    const std::vector<std::uint8_t> cases[] = {
        patched("AVI ", "WAVE"),
        patched("RIFF", "RIFX"),
        patched("hdrl", "hdrx"),
        {},
        {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '},
    };
    for (const auto& bytes : cases) {
        TempFile file(bytes);
        PAVIFILE handle = nullptr;
        EXPECT_EQ(Avi().AVIFileOpen(&handle, file.path().c_str(), OF_SHARE_DENY_WRITE, nullptr), AVIERR_BADFORMAT);
        EXPECT_EQ(handle, nullptr);
    }
}

TEST_F(AviBadInput, NoVideoStreamMeansNoStream) {
    std::vector<std::uint8_t> bytes = Clip();
    std::memcpy(bytes.data() + FindFourcc(bytes, "vids"), "txts", 4);
    TempFile file(bytes);
    AviClip clip(Avi(), file.path());
    EXPECT_EQ(clip.open_result, S_OK);
    EXPECT_EQ(clip.stream_result, AVIERR_NODATA);
    EXPECT_EQ(clip.stream, nullptr);
}

TEST_F(AviBadInput, UnknownCodecHasNoDecompressor) {
    std::vector<std::uint8_t> bytes = Clip();
    std::memcpy(bytes.data() + FindFourcc(bytes, "strh") + 8 + 4, "ZZZZ", 4);
    std::memcpy(bytes.data() + FindFourcc(bytes, "strf") + 8 + 16, "ZZZZ", 4);
    TempFile file(bytes);
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(Avi().AVIStreamLength(clip.stream), 375);
    EXPECT_EQ(clip.ReadOnce(0), -2);
}

// Each field set to an absurd value, relative to the first (or last) place
// its fourcc appears.
TEST_F(AviBadInput, HugeAndNegativeFieldsFailCleanly) {
    struct Field {
        const char* name;
        const char* anchor;
        bool last;
        int offset;
        std::uint32_t value;
        bool pictures_intact;
    };
    const Field fields[] = {
        {"RIFF size", "RIFF", false, 4, 0xFFFFFFFFu, true},
        {"hdrl size", "hdrl", false, -4, 0xFFFFFFF0u, true},
        {"avih stream count", "avih", false, 8 + 24, 0xFFFFFFFFu, true},
        {"avih frame count", "avih", false, 8 + 16, 0x80000000u, true},
        {"strl size", "strl", false, -4, 0x7FFFFFFFu, true},
        {"strh size", "strh", false, 4, 0, true},
        {"strh start", "strh", false, 8 + 28, 0xFFFFFFFFu, true},
        {"strh length", "strh", false, 8 + 32, 0x80000000u, true},
        {"strf size", "strf", false, 4, 0xFFFFFFFFu, false},
        {"width negative", "strf", false, 8 + 4, std::uint32_t(-128), true},
        {"width huge", "strf", false, 8 + 4, 0x7FFFFFFFu, true},
        {"width smaller", "strf", false, 8 + 4, 64, false},
        {"height zero", "strf", false, 8 + 8, 0, true},
        {"height most negative", "strf", false, 8 + 8, 0x80000000u, true},
        {"movi size", "movi", false, -4, 0xFFFFFFFFu, true},
        {"movi size tiny", "movi", false, -4, 4, true},
        {"idx1 size huge", "idx1", true, 4, 0xFFFFFFF0u, true},
        {"idx1 size odd", "idx1", true, 4, 5, true},
        {"first index offset", "idx1", true, 8 + 8, 0xFFFFFFF0u, true},
        {"first index size", "idx1", true, 8 + 12, 0xFFFFFFF0u, false},  // frames lose their key frame
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(field.name);
        std::vector<std::uint8_t> bytes = Clip();
        Put32(bytes, std::size_t(std::ptrdiff_t(FindFourcc(bytes, field.anchor, field.last)) + field.offset), field.value);
        Probe(bytes, field.pictures_intact);
    }
}

// Index entries of video frames 10 and 20: one points past the end of the
// file, one claims a size past it. Those frames fail; the others do not.
TEST_F(AviBadInput, IndexPointingOutsideTheFileFailsThoseFrames) {
    std::vector<std::uint8_t> bytes = Clip();
    const std::size_t idx1 = FindFourcc(bytes, "idx1", true);
    int video = 0;
    for (std::size_t e = idx1 + 8; e + 16 <= bytes.size(); e += 16) {
        if (std::memcmp(bytes.data() + e, "00dc", 4) != 0) continue;
        if (video == 10) Put32(bytes, e + 8, 0x7FFFFFF0u);
        if (video == 20) Put32(bytes, e + 12, 0x7FFFFFF0u);
        ++video;
    }
    TempFile file(bytes);
    AviClip clip(Avi(), file.path());
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(Avi().AVIStreamLength(clip.stream), 375);
    for (LONG n : {9, 10, 20, 300, 0, 10, 301})
        EXPECT_EQ(clip.ReadOnce(n), (n == 10 || n == 20) ? -2 : n) << "frame " << n;
}

// Frame data replaced by noise or zeros: those frames may fail or show
// something, frames decoded from good data still show the right picture.
TEST_F(AviBadInput, GarbageFrameDataSparesTheGoodFrames) {
    const auto layout = platform::avi::ReadAviLayout(Clip());
    ASSERT_TRUE(layout && layout->video);
    const auto& chunks = layout->video->chunks;
    std::mt19937 random(11);
    for (int damaged : {5, 0, 300}) {
        for (bool noise : {true, false}) {
            SCOPED_TRACE("frame " + std::to_string(damaged) + (noise ? " noise" : " zeros"));
            std::vector<std::uint8_t> bytes = Clip();
            const auto& chunk = chunks[std::size_t(damaged)];
            for (std::uint32_t i = 0; i < chunk.size; ++i)
                bytes[chunk.offset + i] = noise ? std::uint8_t(random()) : 0;
            TempFile file(bytes);
            AviClip clip(Avi(), file.path());
            ASSERT_TRUE(clip.ok());
            PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
            ASSERT_NE(frames, nullptr);
            for (LONG n = 0; n <= damaged + 2; ++n) {
                const int shown = clip.Read(frames, n);
                if (n < damaged) {
                    EXPECT_EQ(shown, n) << "frame " << n;
                }
            }
            if (damaged != 300) {
                EXPECT_EQ(clip.Read(frames, 300), 300);
                EXPECT_EQ(clip.Read(frames, 374), 374);
            } else {
                clip.Read(frames, 374);  // decoded from a broken key frame: anything but a crash
                EXPECT_EQ(clip.Read(frames, 299), 299);
            }
            if (damaged != 0) {
                EXPECT_EQ(clip.Read(frames, 1), 1);
            }
            Avi().AVIStreamGetFrameClose(frames);
        }
    }
}

// The reader alone, on many more damaged headers and indexes: whatever it
// makes of them, a chunk it calls readable lies inside the file.
TEST_F(AviBadInput, ReadableChunksLieInsideTheFile) {
    const std::size_t idx1 = FindFourcc(Clip(), "idx1", true);
    for (unsigned seed = 1; seed <= 400; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes = Clip();
        for (int i = 0; i < 6; ++i) bytes[random() % 4400] = std::uint8_t(random());
        for (int i = 0; i < 6; ++i) bytes[idx1 + random() % (bytes.size() - idx1)] = std::uint8_t(random());
        bytes.resize(bytes.size() - random() % 64);
        const auto layout = platform::avi::ReadAviLayout(bytes);
        if (!layout || !layout->video) continue;
        for (const auto& chunk : layout->video->chunks) {
            if (chunk.readable) {
                ASSERT_LE(chunk.offset + chunk.size, bytes.size()) << "seed " << seed;
            }
        }
    }
}

TEST_F(AviBadInput, RandomCorruptionNeverCrashes) {
    const std::size_t idx1 = FindFourcc(Clip(), "idx1", true);
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes = Clip();
        for (int i = 0; i < 12; ++i) bytes[random() % 4400] = std::uint8_t(random());
        for (int i = 0; i < 12; ++i) bytes[idx1 + random() % (bytes.size() - idx1)] = std::uint8_t(random());
        Probe(bytes, false);
    }
}

}  // namespace
