// The capture tool promises the window's own pictures: one clip cycle,
// every 5th pass, captured with SDL's offscreen driver (as users run it
// without a display) and in a window on an X server (a private Xvfb, SDL's
// x11 driver) must give the same pictures to the bit.
#include <gtest/gtest.h>

#include <string>

#include "tests/capture/capture_runner.h"
#include "tests/support/x_server.h"

namespace {

constexpr long kCycle = 751, kEvery = 5;

TEST(CaptureInAWindow, ShowsWhatTheOffscreenCaptureShows) {
    test_support::XServer server;
    ASSERT_TRUE(server.running()) << server.error();
    const std::vector<std::string> arguments{"--frames", std::to_string(kCycle), "--every", std::to_string(kEvery),
                                             "--fixed-step", "1/60", "--out", "shots"};
    capture_test::ScratchDirectory offscreen, window;
    const auto headless = capture_test::RunCapture(arguments, offscreen.path());
    ASSERT_EQ(headless.exitCode, 0) << headless.err;
    const auto windowed = capture_test::RunCapture(arguments, window.path(), 240,
                                                   {"DISPLAY=" + server.displayName(), "SDL_VIDEODRIVER=x11"});
    ASSERT_EQ(windowed.exitCode, 0) << windowed.err;

    long differing = 0, compared = 0;
    for (long pass = kEvery; pass <= kCycle; pass += kEvery, ++compared) {
        const capture::RgbPicture a = capture_test::LoadPass(offscreen.path() / "shots", pass);
        const capture::RgbPicture b = capture_test::LoadPass(window.path() / "shots", pass);
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        ASSERT_FALSE(a.rgb.empty());
        if (a.rgb != b.rgb) {
            ++differing;
            long pixels = 0;
            for (std::size_t i = 0; i < a.rgb.size(); i += 3)
                pixels += a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
            ADD_FAILURE() << "pass " << pass << ": " << pixels << " pixels differ";
        }
    }
    EXPECT_EQ(compared, kCycle / kEvery);
    EXPECT_EQ(differing, 0);
}

}  // namespace
