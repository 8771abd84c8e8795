// Frame exactness and decode costs of the AVI module on real clips: the demo's
// clip, and short clips made here with ffmpeg in the formats the module must
// read (packed and unpacked MPEG-4 B-frames, H.264, MJPEG, uncompressed).
// Every frame carries its number as blocks, so "frame n" is checked by
// reading n back from the picture.
#include "platform/avifile/riff_reader.h"
#include "tests/avifile/avi_builder.h"
#include "tests/avifile/avi_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

const std::string kClip = AVI_ASSETS_DIR "/clip.avi";

// Forward, repeats, backwards, the demo's wrap, and a seeded random walk.
std::vector<LONG> Positions(LONG length, std::vector<LONG> extra = {}) {
    std::vector<LONG> positions;
    for (LONG n = 0; n < std::min<LONG>(length, 30); ++n) positions.push_back(n);
    positions.insert(positions.end(), {29, 29, 29, 28, 27, 20, 10, 9, 0, 0, 1});
    positions.insert(positions.end(), {length - 1, 0, length - 2, length - 1});
    positions.insert(positions.end(), extra.begin(), extra.end());
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) positions.push_back(LONG(random() % std::uint32_t(length)));
    return positions;
}

class AviFrames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Avi().ok()) << Avi().error(); }
};

TEST_F(AviFrames, ClipFramesShowTheirNumbers) {
    AviClip clip(Avi(), kClip);
    ASSERT_TRUE(clip.ok());
    EXPECT_EQ(Avi().AVIStreamStart(clip.stream), 0);
    ASSERT_EQ(Avi().AVIStreamLength(clip.stream), 375);
    for (LONG n : Positions(375, {298, 299, 300, 301, 299, 374, 373, 372}))
        ASSERT_EQ(clip.ReadOnce(n), n) << "frame " << n;
    EXPECT_EQ(clip.ReadOnce(375), -2);
    EXPECT_EQ(clip.ReadOnce(-1), -2);
}

TEST_F(AviFrames, ClipFrameIsAPackedBottomUpDib) {
    AviClip clip(Avi(), kClip);
    ASSERT_TRUE(clip.ok());
    PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
    ASSERT_NE(frames, nullptr);
    const auto* dib = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames, 0));
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->biSize, 40u);
    EXPECT_EQ(dib->biWidth, 128);
    EXPECT_EQ(dib->biHeight, 128);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->biCompression, BI_RGB);
    EXPECT_EQ(dib->biSizeImage, 128u * 384u);
    // The block band lies at the bottom of the picture, so in the first rows
    // of a bottom-up DIB: its left margin is black there.
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(dib) + 40;
    EXPECT_LT(pixels[10 * 384 + 3], 60);
    Avi().AVIStreamGetFrameClose(frames);
}

// Colours and orientation against ffmpeg's own decode of the same frame
// (top-down BGR); the two conversions from YUV may differ by rounding only.
// Both depths: 24 bits by default, 32 (fourth byte 0xFF) as the best display
// format, each converted straight into the DIB (128 pixels wide).
TEST_F(AviFrames, ClipPicturesMatchFfmpegsDecode) {
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    AviClip clip(Avi(), kClip);
    ASSERT_TRUE(clip.ok());
    for (const std::uintptr_t wanted : {std::uintptr_t{0}, AVIGETFRAMEF_BESTDISPLAYFMT}) {
        PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, reinterpret_cast<BITMAPINFOHEADER*>(wanted));
        ASSERT_NE(frames, nullptr);
        const int bytes = wanted ? 4 : 3;
        for (int n : {0, 123}) {
            const std::string command = "ffmpeg -v error -i " + kClip + " -vf select='eq(n\\," + std::to_string(n) +
                                        ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 -";
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            std::vector<std::uint8_t> expected(128 * 128 * 3);
            const std::size_t got = std::fread(expected.data(), 1, expected.size(), pipe);
            pclose(pipe);
            ASSERT_EQ(got, expected.size()) << command;

            const auto* dib = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames, n));
            ASSERT_NE(dib, nullptr);
            ASSERT_EQ(dib->biBitCount, bytes * 8);
            const auto* pixels = reinterpret_cast<const std::uint8_t*>(dib) + dib->biSize;
            long difference = 0;
            int notOpaque = 0;
            for (int y = 0; y < 128; ++y) {
                const std::uint8_t* row = pixels + (127 - y) * 128 * bytes;
                for (int x = 0; x < 128; ++x) {
                    for (int c = 0; c < 3; ++c)
                        difference += std::abs(int(row[x * bytes + c]) - int(expected[(y * 128 + x) * 3 + c]));
                    notOpaque += bytes == 4 && row[x * 4 + 3] != 0xFF;
                }
            }
            EXPECT_LT(double(difference) / double(expected.size()), 3.0) << "frame " << n << ", " << bytes << " bytes";
            EXPECT_EQ(notOpaque, 0) << "frame " << n;
        }
        Avi().AVIStreamGetFrameClose(frames);
    }
}

// The demo's playback: half a frame per pass, rounded half to even, clamped
// to the last frame, a decompressor opened and closed on every pass.
TEST_F(AviFrames, DemoCycleDecodesEachFrameOnce) {
    AviClip clip(Avi(), kClip);
    ASSERT_TRUE(clip.ok());
    const LONG length = Avi().AVIStreamLength(clip.stream);
    float frame = 0.0f;
    for (int pass = 1; pass <= 750 + 751; ++pass) {
        frame += 0.5f;
        if (frame > float(length)) frame = 0.0f;
        const LONG asked = std::min(LONG(std::nearbyint(frame)), length - 1);
        ASSERT_EQ(clip.ReadOnce(asked), asked) << "pass " << pass;
        if (pass == 750) {
            EXPECT_EQ(clip.decodes(), 375);
        }
    }
    EXPECT_EQ(clip.decodes(), 750);
}

TEST_F(AviFrames, RepeatCostsNothingNextOneAndJumpsStartAtTheKeyFrame) {
    const std::vector<std::uint8_t> bytes = ReadBytes(kClip);
    const auto layout = platform::avi::ReadAviLayout(bytes);
    ASSERT_TRUE(layout && layout->video);
    auto key_before = [&](LONG n) {
        while (!layout->video->chunks[n].key) --n;
        return n;
    };
    ASSERT_EQ(key_before(310), 300) << "the clip's second key frame moved: adjust the positions below";

    AviClip clip(Avi(), kClip);
    ASSERT_TRUE(clip.ok());
    struct Step {
        LONG frame;
        long long cost;
    };
    for (const Step step : {Step{0, 1}, Step{0, 0}, Step{1, 1}, Step{2, 1}, Step{2, 0}, Step{310, 11},
                            Step{305, 6}, Step{306, 1}, Step{5, 6}, Step{40, 35}, Step{299, 259}}) {
        const long long before = clip.decodes();
        ASSERT_EQ(clip.ReadOnce(step.frame), step.frame);
        EXPECT_EQ(clip.decodes() - before, step.cost) << "frame " << step.frame;
    }
}

// Pictures one to five pixels wide, in both depths the module delivers:
// libswscale writes past the end of such rows (8 bytes past the last row of
// a 2-pixel BGRA picture), which must land nowhere but in scratch memory of
// FFmpeg's own. 16 and 48 pixels, whole blocks of its stores, are scaled
// straight into the DIB. The seed clips' formats are narrowed in strf, so each
// codec's 128-pixel pictures are scaled down to the width asked for. Both
// depths must show the same picture; a write into the heap aborts the test.
TEST_F(AviFrames, NarrowPicturesConvertCleanlyInBothDepths) {
    auto dib_pixel = [](const BITMAPINFOHEADER* dib, int x, int y) {
        const int bytes = dib->biBitCount / 8;
        const std::size_t stride = (std::size_t(dib->biWidth) * bytes + 3) & ~std::size_t(3);
        return reinterpret_cast<const std::uint8_t*>(dib + 1) + std::size_t(y) * stride + std::size_t(x) * bytes;
    };
    for (const char* seed : {"xvid-5-frames", "mjpeg-5-frames", "h264-5-frames", "mpeg4-bframes-5-frames"}) {
        const std::vector<std::uint8_t> original = ReadBytes(FUZZ_CORPUS_DIR "/avi/" + std::string(seed) + ".avi");
        const std::size_t strf = FindFourcc(original, "strf");
        ASSERT_NE(strf, original.size()) << seed;
        for (LONG width : {1, 2, 3, 5, 16, 48}) {
            SCOPED_TRACE(std::string(seed) + ", " + std::to_string(width) + " pixels wide");
            std::vector<std::uint8_t> bytes = original;
            std::memcpy(bytes.data() + strf + 12, &width, 4);
            TempFile file(bytes);
            AviClip clip(Avi(), file.path());
            ASSERT_TRUE(clip.ok());
            BITMAPINFOHEADER wide{};
            wide.biSize = sizeof wide;
            wide.biBitCount = 32;
            wide.biCompression = BI_RGB;
            PGETFRAME frames24 = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
            PGETFRAME frames32 = Avi().AVIStreamGetFrameOpen(clip.stream, &wide);
            ASSERT_TRUE(frames24 && frames32);
            for (LONG n = 0; n < Avi().AVIStreamLength(clip.stream); ++n) {
                const auto* dib24 = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames24, n));
                const auto* dib32 = static_cast<const BITMAPINFOHEADER*>(Avi().AVIStreamGetFrame(frames32, n));
                ASSERT_TRUE(dib24 && dib32) << "frame " << n;
                ASSERT_EQ(dib32->biWidth, width);
                ASSERT_EQ(dib32->biHeight, 128);
                ASSERT_EQ(dib32->biSizeImage, DWORD(width * 4 * 128));
                int worst = 0;
                for (int y = 0; y < 128; ++y)
                    for (int x = 0; x < width; ++x)
                        for (int c = 0; c < 3; ++c)
                            worst = std::max(worst, std::abs(int(dib_pixel(dib24, x, y)[c]) -
                                                             int(dib_pixel(dib32, x, y)[c])));
                EXPECT_LE(worst, 2) << "frame " << n;
            }
            Avi().AVIStreamGetFrameClose(frames24);
            Avi().AVIStreamGetFrameClose(frames32);
        }
    }
}

// The module knows the common fourccs itself, in any case; any other is
// looked up in FFmpeg's own table (in libavformat, loaded for it). The XviD
// seed renamed: M4S2 is MPEG-4 to FFmpeg, not one the module knows.
TEST_F(AviFrames, FourccsTheModuleDoesNotKnowAreLookedUpInFfmpegsTable) {
    const std::vector<std::uint8_t> original = ReadBytes(FUZZ_CORPUS_DIR "/avi/xvid-5-frames.avi");
    const auto strh = std::search(original.begin(), original.end(), "strh", "strh" + 4);
    const auto strf = std::search(original.begin(), original.end(), "strf", "strf" + 4);
    ASSERT_TRUE(strh != original.end() && strf != original.end());
    for (const char* fourcc : {"xvid", "M4S2", "m4s2"}) {
        SCOPED_TRACE(fourcc);
        std::vector<std::uint8_t> bytes = original;
        std::memcpy(bytes.data() + (strh - original.begin()) + 12, fourcc, 4);  // the stream handler
        std::memcpy(bytes.data() + (strf - original.begin()) + 24, fourcc, 4);  // biCompression
        TempFile file(bytes);
        AviClip clip(Avi(), file.path());
        ASSERT_TRUE(clip.ok());
        for (LONG n = 0; n < Avi().AVIStreamLength(clip.stream); ++n) EXPECT_EQ(clip.ReadOnce(n), n);
    }
}

// Short clips made by assets/make_clip.sh with other encoders. libxvid loses
// a picture or two at the very end of a packed B-frame stream (ffmpeg's own
// decoder shows the same gap), so the last frames of that clip are not checked.
struct Encoder {
    const char* codec;
    LONG unreliable_tail;
};

std::ostream& operator<<(std::ostream& out, const Encoder& encoder) { return out << encoder.codec; }

class AviCodecs : public AviFrames, public ::testing::WithParamInterface<Encoder> {};

TEST_P(AviCodecs, FramesShowTheirNumbers) {
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string codec = GetParam().codec;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("avifile_test_" + codec + "_" + std::to_string(getpid()) + ".avi"))
                                 .string();
    const std::string make = "bash " AVI_ASSETS_DIR "/make_clip.sh --codec " + codec +
                             " --frames 80 --no-audio --no-check " + path + " 2> /dev/null";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "ffmpeg cannot encode " << codec;

    {
        AviClip clip(Avi(), path);
        ASSERT_TRUE(clip.ok());
        const LONG length = Avi().AVIStreamLength(clip.stream) - GetParam().unreliable_tail;
        ASSERT_GE(length, 75);
        PGETFRAME frames = Avi().AVIStreamGetFrameOpen(clip.stream, nullptr);
        ASSERT_NE(frames, nullptr);
        // Around the key frames (every 25) the B-frames of an open group
        // need the group before.
        for (LONG n : Positions(length, {26, 25, 24, 23, 50, 49, 51, 27, 52, 48, 75, 74}))
            ASSERT_EQ(clip.Read(frames, n), n) << codec << " frame " << n;
        for (LONG n = length - 1; n >= 0; --n) ASSERT_EQ(clip.Read(frames, n), n) << codec << " frame " << n;
        // Played in order to the end: a chunk a frame, also for the last
        // frames, which the decoder gives out only once told the stream ends.
        ASSERT_EQ(clip.Read(frames, 50), 50);
        for (LONG n = 51; n < length; ++n) {
            const long long before = clip.decodes();
            ASSERT_EQ(clip.Read(frames, n), n) << codec << " frame " << n;
            EXPECT_LE(clip.decodes() - before, 1) << codec << " frame " << n;
        }
        Avi().AVIStreamGetFrameClose(frames);
    }
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Encoders, AviCodecs,
                         ::testing::Values(Encoder{"xvid-bframes", 3}, Encoder{"mpeg4-bframes", 0},
                                           Encoder{"h264", 0}, Encoder{"mjpeg", 0}, Encoder{"raw24", 0}),
                         [](const auto& info) {
                             std::string name = info.param.codec;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
