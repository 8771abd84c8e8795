// Where the back buffer lies: the window's own framebuffer while the window
// has the back buffer's size, a framebuffer object while it is resized, and
// the same picture, to the bit and top row first, in both.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

#include "platform/window/sdl_window.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/test_scene.h"

namespace gltest {
namespace {

constexpr int kWidth = 96, kHeight = 72;

::testing::AssertionResult SamePicture(const Picture& actual, const Picture& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << actual.width << " x " << actual.height << ", expected "
                                             << expected.width << " x " << expected.height;
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const Rgb a = actual.At(x, y), e = expected.At(x, y);
            if (a.r == e.r && a.g == e.g && a.b == e.b) continue;
            if (differing++ == 0) firstX = x, firstY = y;
        }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << firstX << ", " << firstY
                                         << ")";
}

// A device whose back buffer takes the window's size, on the offscreen driver.
class BackBufferPlaceTest : public PresentCaptureTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = OpenWindow(kWidth, kHeight, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
        ASSERT_NE(window_, nullptr) << WindowErrorText();
        CreateCapturingDevice();
        if (HasFatalFailure()) return;
        ASSERT_EQ(params_.BackBufferWidth, UINT(kWidth));
    }

    void Resize(int width, int height) {
        SDL_SetWindowSize(platform::window::SdlWindowOf(window_), width, height);
        while (PollWindowEvent() != 0) {
        }
        int w = 0, h = 0;
        GetClientSize(window_, &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
    }

    std::uint64_t Blits() const { return platform::gl::CountersOf(device_)->blits; }

    // Draws the scene and presents it; the picture read at Present.
    Picture Frame(TestScene& scene, std::uint64_t* blits = nullptr) {
        const std::uint64_t before = Blits();
        scene.Draw(UINT(kWidth), UINT(kHeight));
        EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
        if (blits) *blits = Blits() - before;
        return presented_;
    }
};

TEST_F(BackBufferPlaceTest, SamePictureInTheWindowAndWhileResizedBothWays) {
    TestScene scene(device_);
    ASSERT_TRUE(scene.Ready());
    std::uint64_t blits = 0;
    const Picture inWindow = Frame(scene, &blits);
    EXPECT_EQ(blits, 0u) << "Present in the window only swaps";
    ASSERT_EQ(inWindow.width, kWidth);
    ASSERT_EQ(inWindow.height, kHeight);
    // Top row first: the cleared rectangle top left, the quad bottom right,
    // the box in between.
    EXPECT_TRUE(Near(inWindow.At(2, 2), RgbOf(kSceneTopLeft), 0));
    EXPECT_TRUE(Near(inWindow.At(kWidth - 3, 2), RgbOf(kSceneBackground), 0));
    EXPECT_TRUE(Near(inWindow.At(2, kHeight - 3), RgbOf(kSceneBackground), 0));
    EXPECT_TRUE(Near(inWindow.At(kWidth - 3, kHeight - 3), RgbOf(kSceneQuad), 0));
    EXPECT_FALSE(Near(inWindow.At(kWidth / 2, kHeight / 2), RgbOf(kSceneBackground), 0));

    // Resized while a frame is drawn: at Present the frame is carried into
    // the framebuffer object and stretched from there (two copies).
    const std::uint64_t before = Blits();
    scene.Draw(UINT(kWidth), UINT(kHeight));
    Resize(2 * kWidth, 2 * kHeight);
    ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(SamePicture(presented_, inWindow));
    EXPECT_EQ(Blits() - before, 2u);
    // While resized, frames are drawn in the framebuffer object.
    EXPECT_TRUE(SamePicture(Frame(scene, &blits), inWindow));
    EXPECT_EQ(blits, 1u);

    // Back to the window's size between frames: the next frame starts in the
    // window, and leaves it again the same way.
    Resize(kWidth, kHeight);
    EXPECT_TRUE(SamePicture(Frame(scene, &blits), inWindow));
    EXPECT_EQ(blits, 0u);
    Resize(kWidth + 1, kHeight);
    EXPECT_TRUE(SamePicture(Frame(scene, &blits), inWindow));
    EXPECT_EQ(blits, 1u);
}

TEST_F(BackBufferPlaceTest, ResetKeepsThePictureInEitherPlace) {
    TestScene scene(device_);
    ASSERT_TRUE(scene.Ready());
    const Picture inWindow = Frame(scene);

    Resize(kWidth + 20, kHeight);
    Frame(scene);
    platform::gl::SimulateDeviceLoss(device_, 0);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device_->Reset(&params_), S_OK);  // the size asked for stays
    std::uint64_t blits = 0;
    EXPECT_TRUE(SamePicture(Frame(scene, &blits), inWindow));
    EXPECT_EQ(blits, 1u) << "the window is still resized: a framebuffer object";

    Resize(kWidth, kHeight);
    Frame(scene);
    platform::gl::SimulateDeviceLoss(device_, 0);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    ASSERT_EQ(device_->Reset(&params_), S_OK);
    EXPECT_TRUE(SamePicture(Frame(scene, &blits), inWindow));
    EXPECT_EQ(blits, 0u) << "back in the window";
}

// The copies taken for a video, in the channel order they say, hold the
// picture read at Present, in the window and in the framebuffer object.
TEST_F(BackBufferPlaceTest, CopiesForTheVideoHoldThePictureInEitherPlace) {
    TestScene scene(device_);
    ASSERT_TRUE(scene.Ready());
    platform::gl::SetPresentHook([this](IDirect3DDevice9* device) {
        presented_ = Picture{};
        EXPECT_TRUE(platform::gl::ReadBackBuffer(device, presented_.rgba, presented_.width, presented_.height));
        EXPECT_TRUE(platform::gl::StartBackBufferCopy(device));
    });
    auto copied = [this] {
        Picture picture;
        EXPECT_TRUE(platform::gl::TakeBackBufferCopy(device_, [&](const platform::gl::BackBufferRows& rows) {
            picture.width = rows.width;
            picture.height = rows.height;
            for (int y = 0; y < rows.height; ++y)
                for (int x = 0; x < rows.width; ++x) {
                    const std::uint8_t* p = rows.top + rows.stride * y + x * 4;
                    const std::uint8_t rgba[4] = {p[rows.bgra ? 2 : 0], p[1], p[rows.bgra ? 0 : 2], p[3]};
                    picture.rgba.insert(picture.rgba.end(), rgba, rgba + 4);
                }
        }));
        return picture;
    };
    const Picture inWindow = Frame(scene);
    EXPECT_TRUE(SamePicture(copied(), inWindow));
    EXPECT_FALSE(platform::gl::TakeBackBufferCopy(device_, [](const platform::gl::BackBufferRows&) {}))
        << "one copy a Present";

    Resize(kWidth + 20, kHeight);
    std::uint64_t blits = 0;
    const Picture resized = Frame(scene, &blits);
    ASSERT_EQ(blits, 1u) << "drawn in the framebuffer object";
    EXPECT_TRUE(SamePicture(copied(), inWindow));
    EXPECT_TRUE(SamePicture(resized, inWindow));
}

}  // namespace
}  // namespace gltest
