// The same passes of the demo pictured by both builds of the capture tool:
// the Linux build on our OpenGL device, the Windows build under Wine on the
// system's Direct3D 9 (Wine's, over the same Mesa rasteriser). Both play
// the same clip, one their own AVI readers decode without a codec of ours:
// uncompressed 24-bit DIB video, and Cinepak, which Wine's AVIFile and
// FFmpeg both decode. Every pass runs the same fixed frame time, so the
// cube stands in the same place in both.
//
// The uncompressed clip is one picture throughout: Wine's AVIStreamGetFrame
// gives frame 0 for the first request on a new decompressor of an
// uncompressed stream, whichever frame is asked for (Wine 8), and the demo
// opens a new one for every frame. The Cinepak clip moves.
//
// The pictures are compared apart from the frame-rate text, whose glyphs
// come from GDI on one side and FreeType on the other: there only where the
// text lies and how much ink it has are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/hardening/program_run.h"
#include "tests/support/x_server.h"
#include "tests/wine/wine_run.h"
#include "tools/capture/png_file.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A pixel differs when one of its channels differs by more than this: what
// two rasterisers may disagree on at an edge, and no more than the step
// between neighbouring texels of the clip's test pattern.
constexpr int kTolerance = 24;
// The share of the picture beyond the tolerance that the two may differ in
// (edge pixels of the cube's silhouette and of the test pattern's sharp
// lines, sampled a rounding apart).
constexpr double kMaxShareBeyond = 0.005;
constexpr double kMaxMeanDifference = 1.0;
// The frame-rate text's box, left out of the comparison of the scene.
constexpr int kTextRight = 120, kTextBottom = 32;

// A quarter of a second a pass: the cube turns 1.5 degrees about each axis
// a pass, 144 in all, and shows faces and edges at many angles.
constexpr int kPasses = 96, kEvery = 12;

struct Comparison {
    double meanDifference = 0;  // per channel, over the pixels compared
    double shareBeyond = 0;     // of the pixels compared
};

Comparison CompareScene(const capture::RgbPicture& a, const capture::RgbPicture& b) {
    long long sum = 0, beyond = 0, pixels = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x < kTextRight && y < kTextBottom) continue;
            const std::uint8_t* p = a.Pixel(x, y);
            const std::uint8_t* q = b.Pixel(x, y);
            int most = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(p[c]) - int(q[c]));
                sum += d;
                most = std::max(most, d);
            }
            beyond += most > kTolerance;
            ++pixels;
        }
    return {double(sum) / double(pixels * 3), double(beyond) / double(pixels)};
}

// Where the text's ink lies (pixels brighter than mid grey in the text box)
// and how much of it there is.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int amount = 0;
};

Ink TextInk(const capture::RgbPicture& picture) {
    Ink ink;
    for (int y = 0; y < kTextBottom; ++y)
        for (int x = 0; x < kTextRight; ++x) {
            const std::uint8_t* p = picture.Pixel(x, y);
            if (p[0] + p[1] + p[2] < 3 * 128) continue;
            ++ink.amount;
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
        }
    return ink;
}

class WinePictureTest : public ::testing::TestWithParam<const char*> {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<test_support::XServer>();
    }
    static void TearDownTestSuite() {
        wine::EndPrefixProcesses();
        server.reset();
    }
    void SetUp() override { ASSERT_TRUE(server->running()) << server->error(); }

    // A 128 x 128 clip of FFmpeg's test pattern at 15 frames a second.
    bool MakeClip(const std::string& codec, const fs::path& path) {
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=128x128:rate=15",
                                      "-frames:v", "30"};
        if (codec == "rawvideo")
            argv.insert(argv.end(), {"-vf", "trim=end_frame=1,loop=loop=29:size=1", "-c:v", "rawvideo", "-pix_fmt", "bgr24"});
        else argv.insert(argv.end(), {"-c:v", codec});
        argv.push_back(path.string());
        const auto run = hardening::RunProgram(argv, {});
        EXPECT_TRUE(run.ok()) << run.errors;
        return run.ok();
    }

    static inline std::unique_ptr<test_support::XServer> server;
    hardening::TempDir work;
};

TEST_P(WinePictureTest, BothDevicesDrawTheSamePasses) {
    const std::string codec = GetParam();
    ASSERT_TRUE(MakeClip(codec, work / "clip.avi"));
    const std::vector<std::string> arguments{"--fixed-step", "1/4", "--frames", std::to_string(kPasses),
                                             "--every", std::to_string(kEvery), "--clip", "clip.avi"};

    std::vector<std::string> linux{hardening::ProgramPath("cube_capture"), "--out", "linux"};
    linux.insert(linux.end(), arguments.begin(), arguments.end());
    hardening::RunOptions linuxOptions;
    linuxOptions.directory = work.path();
    const auto linuxRun = hardening::RunProgram(linux, linuxOptions);
    ASSERT_TRUE(linuxRun.ok()) << linuxRun.errors;

    std::vector<std::string> windows = arguments;
    windows.insert(windows.end(), {"--out", "windows"});
    auto options = wine::Options(server->displayName(), work.path());
    options.timeout = 120s;
    const auto windowsRun =
        hardening::RunProgram(wine::Command(wine::WindowsBuild() / "bin/cube_capture.exe", windows), options);
    ASSERT_TRUE(windowsRun.ok()) << windowsRun.errors;

    std::printf("%s clip: pass, mean absolute difference, share beyond %d; text ink (Linux, Windows)\n",
                codec.c_str(), kTolerance);
    for (int pass = kEvery; pass <= kPasses; pass += kEvery) {
        char name[32];
        std::snprintf(name, sizeof name, "pass-%06d.png", pass);
        capture::RgbPicture a, b;
        std::string error;
        ASSERT_TRUE(capture::ReadPng((work / "linux" / name).string(), &a, &error)) << error;
        ASSERT_TRUE(capture::ReadPng((work / "windows" / name).string(), &b, &error)) << error;
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        const Comparison scene = CompareScene(a, b);
        const Ink inkA = TextInk(a), inkB = TextInk(b);
        std::printf("  %3d  %.3f  %.4f%%  ink %d x %d at (%d, %d) %d px; %d x %d at (%d, %d) %d px\n", pass,
                    scene.meanDifference, 100 * scene.shareBeyond, inkA.right - inkA.left + 1,
                    inkA.bottom - inkA.top + 1, inkA.left, inkA.top, inkA.amount, inkB.right - inkB.left + 1,
                    inkB.bottom - inkB.top + 1, inkB.left, inkB.top, inkB.amount);
        EXPECT_LE(scene.meanDifference, kMaxMeanDifference) << "pass " << pass;
        EXPECT_LE(scene.shareBeyond, kMaxShareBeyond) << "pass " << pass;
        // "FPS: 4" (0 in the first two seconds) in both: at the same place
        // within a few pixels, of a like width and amount of ink.
        EXPECT_NEAR(inkA.left, inkB.left, 3) << "pass " << pass;
        EXPECT_NEAR(inkA.top, inkB.top, 4) << "pass " << pass;
        EXPECT_NEAR(inkA.right - inkA.left, inkB.right - inkB.left, 12) << "pass " << pass;
        EXPECT_NEAR(inkA.amount, inkB.amount, 0.4 * inkA.amount) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, WinePictureTest, ::testing::Values("rawvideo", "cinepak"));

// The embedded clip is XVID, which Wine cannot decode: the cube keeps the
// opaque white texture that AddTexture made, lit to full brightness.
TEST_F(WinePictureTest, UndecodedTheEmbeddedClipLeavesTheCubeWhite) {
    auto options = wine::Options(server->displayName(), work.path());
    options.timeout = 120s;
    const auto run = hardening::RunProgram(
        wine::Command(wine::WindowsBuild() / "bin/cube_capture.exe", {"--frames", "6", "--every", "6", "--out", "w"}),
        options);
    ASSERT_TRUE(run.ok()) << run.errors;
    EXPECT_NE(run.errors.find("no decompressor installed decodes the stream's video format"), std::string::npos)
        << run.errors;
    capture::RgbPicture picture;
    std::string error;
    ASSERT_TRUE(capture::ReadPng((work / "w" / "pass-000006.png").string(), &picture, &error)) << error;
    for (auto [x, y] : {std::pair{320, 240}, {260, 200}, {380, 280}}) {
        const std::uint8_t* p = picture.Pixel(x, y);
        EXPECT_GE(std::min({p[0], p[1], p[2]}), 250) << x << ", " << y;
    }
    const std::uint8_t* corner = picture.Pixel(600, 440);
    EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
}

}  // namespace
