// The whole demo, rendered headless by cube_capture with fixed frame times
// and the embedded clip, checked on the pictures it writes: what the window
// would show.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/avifile/avi_builder.h"
#include "tests/capture/capture_runner.h"
#include "tests/capture/cube_view.h"
#include "tools/capture/contact_sheet.h"

namespace {

using capture::RgbPicture;
using capture_test::CubeView;
using capture_test::Polygon;
namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 480;
// The frame-rate text is drawn from (10, 10); nothing of the cube comes near
// this corner.
constexpr int kTextRight = 200, kTextBottom = 60;

// One capture run shared by the tests of a suite.
struct Capture {
    capture_test::ScratchDirectory scratch;
    capture_test::RunResult result;
    fs::path out() const { return scratch.path() / "shots"; }
};

std::unique_ptr<Capture> RunOnce(std::vector<std::string> arguments) {
    auto capture = std::make_unique<Capture>();
    arguments.insert(arguments.end(), {"--out", "shots"});
    capture->result = capture_test::RunCapture(arguments, capture->scratch.path());
    return capture;
}

void ExpectRanCleanly(const Capture& capture) {
    ASSERT_EQ(capture.result.exitCode, 0) << capture.result.err;
    // The clip file the demo unpacks is gone after a normal end.
    EXPECT_FALSE(fs::exists(capture.scratch.path() / "output.avi"));
}

// The degrees the demo's cube has turned about each axis after the given
// passes at a fixed step: 0.1 degree per 1/60 second.
double ExpectedTurn(double stepSeconds, long passes) { return 0.1 * 60 * stepSeconds * passes; }

bool IsBlack(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 0; }

// ------------------------------------------------------------ still cube

// --fixed-step 0: the cube stands with its front face square to the camera,
// the clip advances half a frame a pass all the same.
class StillCube : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run = RunOnce({"--fixed-step", "0", "--frames", "7", "--contact-sheet"}); }
    static void TearDownTestSuite() { run.reset(); }
    void SetUp() override { ExpectRanCleanly(*run); }

    static RgbPicture Pass(long pass) { return capture_test::LoadPass(run->out(), pass); }

    static inline std::unique_ptr<Capture> run;
};

TEST_F(StillCube, WritesEveryPassAndSaysWhereThePicturesAre) {
    for (long pass = 1; pass <= 7; ++pass) {
        const RgbPicture picture = Pass(pass);
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
    }
    EXPECT_FALSE(fs::exists(run->out() / "pass-000008.png"));
    EXPECT_NE(run->result.out.find("7 passes"), std::string::npos) << run->result.out;
    EXPECT_NE(run->result.out.find("shots/contact-sheet.png"), std::string::npos) << run->result.out;
}

TEST_F(StillCube, EverythingButTheCubeAndTheTextIsBlack) {
    const RgbPicture picture = Pass(1);
    // The front face, a square seen head-on; one pixel of slack for its edges.
    const Polygon face = CubeView(0).Silhouette();
    long coloured = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const bool nearFace = capture_test::Inside(face, x - 1, y) || capture_test::Inside(face, x + 1, y) ||
                                  capture_test::Inside(face, x, y - 1) || capture_test::Inside(face, x, y + 1);
            const bool text = x < kTextRight && y < kTextBottom;
            if (!nearFace && !text && !IsBlack(picture.Pixel(x, y))) ++coloured;
        }
    EXPECT_EQ(coloured, 0);
    // And the face fills that square where the clip is bright (all of it but
    // the dark band of its lowest quarter): it is where the camera puts it.
    const CubeView view(0);
    const Polygon upper = capture_test::ConvexHull(
        {view.Project({-0.5, 0.5, -0.5}), view.Project({0.5, 0.5, -0.5}), view.Project({0.5, -0.25, -0.5}),
         view.Project({-0.5, -0.25, -0.5})});
    long inside = 0, lit = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (capture_test::Inside(upper, x, y)) {
                ++inside;
                lit += std::max({picture.Pixel(x, y)[0], picture.Pixel(x, y)[1], picture.Pixel(x, y)[2]}) > 24;
            }
    EXPECT_GT(inside, 200 * 160);
    EXPECT_GT(double(lit) / double(inside), 0.9);
}

TEST_F(StillCube, FrameRateTextIsWhiteAndStartsAtTenTen) {
    const RgbPicture picture = Pass(7);
    int left = kTextRight, top = kTextBottom, right = -1, bottom = -1;
    int white = 0, tinted = 0;
    for (int y = 0; y < kTextBottom; ++y)
        for (int x = 0; x < kTextRight; ++x) {
            const unsigned char* p = picture.Pixel(x, y);
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            if (high == 0) continue;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x), bottom = std::max(bottom, y);
            if (high - low > 8) ++tinted;  // anti-aliased edges stay grey
            if (low >= 240) ++white;
        }
    ASSERT_GE(right, 0) << "no text in the upper left corner";
    // The text's box starts at (10, 10); the glyphs sit within a few pixels
    // of it (side bearing, the font's space above capitals).
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 13);
    EXPECT_GE(top, 10);
    EXPECT_LE(top, 16);
    // "FPS: 0" at the default font's size: a line of text, not a dot.
    EXPECT_GE(right - left, 30);
    EXPECT_GE(bottom - top, 7);
    EXPECT_LE(bottom - top, 30);
    EXPECT_GT(white, 40);
    EXPECT_EQ(tinted, 0);
}

TEST_F(StillCube, FrontFaceShowsTheClipFrameEachPassAskedFor) {
    // Half a clip frame a pass, rounded half to even: 0.5 -> 0, 1 -> 1,
    // 1.5 -> 2, 2 -> 2, 2.5 -> 2, 3 -> 3, 3.5 -> 4.
    const int asked[] = {0, 1, 2, 2, 2, 3, 4};
    const CubeView view(0);
    for (long pass = 1; pass <= 7; ++pass)
        EXPECT_EQ(capture_test::FrontFaceFrameNumber(Pass(pass), view), asked[pass - 1]) << "pass " << pass;
}

TEST_F(StillCube, ContactSheetTilesThePicturesInPassOrderWithLabels) {
    capture::RgbPicture sheet;
    std::string error;
    ASSERT_TRUE(capture::ReadPng((run->out() / "contact-sheet.png").string(), &sheet, &error)) << error;
    // Seven tiles of 160 x 120: three to a row, three rows.
    constexpr int kTile = capture::ContactSheet::kTileWidth, kTileHeight = 120;
    constexpr int kGap = capture::ContactSheet::kGap, kLabel = capture::ContactSheet::kLabelHeight;
    EXPECT_EQ(sheet.width, kGap + 3 * (kTile + kGap));
    EXPECT_EQ(sheet.height, kGap + 3 * (kTileHeight + kLabel + kGap));
    for (int i = 0; i < 7; ++i) {
        const int x0 = kGap + (i % 3) * (kTile + kGap), y0 = kGap + (i / 3) * (kTileHeight + kLabel + kGap);
        const RgbPicture expected = capture::Shrink(Pass(i + 1), kTile, kTileHeight);
        int worst = 0;
        for (int y = 0; y < kTileHeight; ++y)
            for (int x = 0; x < kTile; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(sheet.Pixel(x0 + x, y0 + y)[c] - expected.Pixel(x, y)[c]));
        EXPECT_LE(worst, 1) << "tile " << i;
        int ink = 0;  // the label under the tile
        for (int y = y0 + kTileHeight; y < y0 + kTileHeight + kLabel; ++y)
            for (int x = x0; x < x0 + kTile; ++x) ink += sheet.Pixel(x, y)[0] == 255;
        EXPECT_GT(ink, 20) << "tile " << i;
    }
}

// ---------------------------------------------------------- turning cube

constexpr double kTurnStep = 0.25;  // seconds a pass: 1.5 degrees a pass
const std::vector<std::string> kTurnArguments{"--fixed-step", "0.25", "--frames", "20", "--every", "10"};

class TurningCube : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run = RunOnce(kTurnArguments);
        again = RunOnce(kTurnArguments);
    }
    static void TearDownTestSuite() {
        run.reset();
        again.reset();
    }
    void SetUp() override {
        ExpectRanCleanly(*run);
        ExpectRanCleanly(*again);
    }

    static inline std::unique_ptr<Capture> run, again;
};

TEST_F(TurningCube, OutlineFollowsSixDegreesASecondAboutEachAxis) {
    for (long pass : {10L, 20L}) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const double turn = ExpectedTurn(kTurnStep, pass);
        const RgbPicture picture = capture_test::LoadPass(run->out(), pass);
        const Polygon drawn = capture_test::DrawnOutline(picture, kTextRight, kTextBottom);
        const double fit = capture_test::Overlap(drawn, CubeView(turn).Silhouette(), kWidth, kHeight);
        EXPECT_GT(fit, 0.97);
        // The outline pins the angle: the same turn scaled up or down, or
        // one axis off by two degrees, fits worse.
        double bestTurn = 0, bestFit = -1;
        for (double t = 0.5 * turn; t <= 1.5 * turn; t += 0.25) {
            const double f = capture_test::Overlap(drawn, CubeView(t).Silhouette(), kWidth, kHeight);
            if (f > bestFit) bestFit = f, bestTurn = t;
        }
        EXPECT_NEAR(bestTurn, turn, 0.5);
        for (int axis = 0; axis < 3; ++axis)
            for (double off : {-2.0, 2.0}) {
                double angles[3] = {turn, turn, turn};
                angles[axis] += off;
                const CubeView wrong(angles[0], angles[1], angles[2]);
                EXPECT_LT(capture_test::Overlap(drawn, wrong.Silhouette(), kWidth, kHeight), fit)
                    << "axis " << axis << " off by " << off;
            }
    }
}

TEST_F(TurningCube, FaceTowardsTheCameraShowsTheFrameAskedFor) {
    // Pass n asks for frame n / 2 (rounded half to even): 10 -> 5, 20 -> 10.
    for (long pass : {10L, 20L}) {
        const CubeView view(ExpectedTurn(kTurnStep, pass));
        const capture_test::Vec3 face = view.FaceTowardsCamera();
        ASSERT_EQ(face.z, -1) << "the -z face is not the one towards the camera at pass " << pass;
        EXPECT_EQ(capture_test::FrontFaceFrameNumber(capture_test::LoadPass(run->out(), pass), view), pass / 2)
            << "pass " << pass;
    }
}

TEST_F(TurningCube, SameArgumentsGiveTheSamePictures) {
    for (long pass : {10L, 20L}) {
        const RgbPicture a = capture_test::LoadPass(run->out(), pass);
        const RgbPicture b = capture_test::LoadPass(again->out(), pass);
        EXPECT_TRUE(a.rgb == b.rgb && !a.rgb.empty()) << "pass " << pass;
    }
}

// ------------------------------------------------------------ other clip

TEST(OtherClip, PlaysTheGivenFileInsteadOfTheEmbeddedClip) {
    // An uncompressed clip of 66 x 64 pictures whose frames show 300, 301,
    // 302: passes 1, 2, 3 ask for frames 0, 1, 2.
    AviBuild build;
    build.frames = {300, 301, 302};
    const TempFile clip(BuildAvi(build));
    const auto run = RunOnce({"--clip", clip.path(), "--fixed-step", "0", "--frames", "3"});
    ExpectRanCleanly(*run);
    const CubeView view(0);
    for (long pass = 1; pass <= 3; ++pass)
        EXPECT_EQ(capture_test::FrontFaceFrameNumber(capture_test::LoadPass(run->out(), pass), view), 299 + pass)
            << "pass " << pass;
}

// ------------------------------------------------------------- clip wrap

TEST(ClipWrap, AfterOneCycleOf751PassesTheClipStartsAgain) {
    // Pass 380 asks for frame 190. Pass 750 reaches the clip's length (375)
    // and shows its last frame; pass 751 passes it and starts again at 0, so
    // pass 760 asks for frame 4.5 -> 4 (an unwrapped clip would stay at 374).
    const auto run = RunOnce({"--fixed-step", "0", "--frames", "760", "--every", "380"});
    ExpectRanCleanly(*run);
    const CubeView view(0);
    EXPECT_EQ(capture_test::FrontFaceFrameNumber(capture_test::LoadPass(run->out(), 380), view), 190);
    EXPECT_EQ(capture_test::FrontFaceFrameNumber(capture_test::LoadPass(run->out(), 760), view), 4);
}

}  // namespace
