// The GL device on a real X server (a private Xvfb), as users run it: what
// the window shows after Present, drawn straight into the window's own
// framebuffer, and, while the window is resized, stretched from the
// framebuffer object; read back from the X server, not from GL.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/window/sdl_window.h"
#include "tests/gl/gl_fixture.h"
#include "tests/gl/test_scene.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) stay out of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace gltest {
namespace {

using namespace std::chrono_literals;

constexpr int kWidth = 96, kHeight = 72;
const char* const kTitle = "gl window test";

int Differing(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return -1;
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const Rgb p = a.At(x, y), q = b.At(x, y);
            differing += p.r != q.r || p.g != q.g || p.b != q.b;
        }
    return differing;
}

class GlWindowTest : public PresentCaptureTest {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<test_support::XServer>();
        if (server->running()) server->UseForThisProcess();
    }
    static void TearDownTestSuite() {
        ShutdownWindows();
        server.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(server->running()) << server->error();
        window_ = OpenWindow(kWidth, kHeight, WS_OVERLAPPEDWINDOW, true, 0, 0, kTitle);
        ASSERT_NE(window_, nullptr) << WindowErrorText();
        const auto found = test_support::FindWindowByTitle(server->display(), kTitle, 10s);
        ASSERT_TRUE(found.has_value());
        xWindow_ = *found;
        CreateCapturingDevice();
    }

    SDL_Window* Sdl() const { return platform::window::SdlWindowOf(window_); }

    // Resizes the window and waits until the X server has done it.
    void Resize(int width, int height) {
        SDL_SetWindowSize(Sdl(), width, height);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (;;) {
            while (PollWindowEvent() != 0) {
            }
            const auto area = test_support::GetClientArea(server->display(), xWindow_);
            int w = 0, h = 0;
            GetClientSize(window_, &w, &h);
            if (area && area->width == width && area->height == height && w == width && h == height) return;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the window was not resized";
            SDL_Delay(10);
        }
    }

    // Draws the scene into a back buffer of width x height and presents it.
    void Frame(TestScene& scene, UINT width = kWidth, UINT height = kHeight) {
        scene.Draw(width, height);
        ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    }

    // What the X server shows in the window now, top row first.
    Picture Screen() {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(Sdl(), &info) && info.subsystem == SDL_SYSWM_X11)
            XSync(info.info.x11.display, False);  // the swap's picture has reached the server
        Picture picture;
        const auto area = test_support::GetClientArea(server->display(), xWindow_);
        if (!area) return picture;
        XImage* image = XGetImage(server->display(), xWindow_, 0, 0, unsigned(area->width), unsigned(area->height),
                                  AllPlanes, ZPixmap);
        if (!image) return picture;
        picture.width = area->width;
        picture.height = area->height;
        picture.rgba.resize(std::size_t(area->width) * area->height * 4);
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) mask >>= 1, ++shift;
            return std::uint8_t((pixel >> shift) & mask);
        };
        for (int y = 0; y < area->height; ++y)
            for (int x = 0; x < area->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                std::uint8_t* out = &picture.rgba[(std::size_t(y) * area->width + x) * 4];
                out[0] = channel(pixel, image->red_mask);
                out[1] = channel(pixel, image->green_mask);
                out[2] = channel(pixel, image->blue_mask);
                out[3] = 255;
            }
        XDestroyImage(image);
        return picture;
    }

    std::uint64_t Blits() const { return platform::gl::CountersOf(device_)->blits; }

    static inline std::unique_ptr<test_support::XServer> server;
    test_support::XWindowId xWindow_ = 0;
};

TEST_F(GlWindowTest, TheWindowShowsTheBackBufferUprightAndStretchedWhileResized) {
    TestScene scene(device_);
    ASSERT_TRUE(scene.Ready());
    std::uint64_t blits = Blits();
    Frame(scene);
    const Picture backBuffer = presented_;
    EXPECT_EQ(Blits(), blits) << "Present in the window only swaps";
    Picture screen = Screen();
    EXPECT_EQ(Differing(screen, backBuffer), 0) << "the window shows exactly the back buffer";
    EXPECT_TRUE(Near(screen.At(2, 2), RgbOf(kSceneTopLeft), 0));
    EXPECT_TRUE(Near(screen.At(kWidth - 3, kHeight - 3), RgbOf(kSceneQuad), 0));

    // Twice the size: the picture read at Present stays the back buffer's,
    // the window shows it stretched.
    Resize(2 * kWidth, 2 * kHeight);
    blits = Blits();
    Frame(scene);
    EXPECT_EQ(Differing(presented_, backBuffer), 0);
    EXPECT_EQ(Blits(), blits + 1) << "drawn in the framebuffer object, stretched at Present";
    screen = Screen();
    ASSERT_EQ(screen.width, 2 * kWidth);
    ASSERT_EQ(screen.height, 2 * kHeight);
    // Inside the cleared rectangle, the background and the quad, away from
    // their edges, where the stretch's filter blends nothing.
    EXPECT_TRUE(Near(screen.At(kWidth / 4, kHeight / 4), RgbOf(kSceneTopLeft)));
    EXPECT_TRUE(Near(screen.At(2 * kWidth - 6, kHeight / 4), RgbOf(kSceneBackground)));
    EXPECT_TRUE(Near(screen.At(kWidth / 4, 2 * kHeight - 6), RgbOf(kSceneBackground)));
    EXPECT_TRUE(Near(screen.At(2 * kWidth - 6, 2 * kHeight - 6), RgbOf(kSceneQuad)));

    // The old size again: back in the window, exactly.
    Resize(kWidth, kHeight);
    blits = Blits();
    Frame(scene);
    EXPECT_EQ(Blits(), blits);
    EXPECT_EQ(Differing(Screen(), backBuffer), 0);
}

TEST_F(GlWindowTest, AResetToTheResizedWindowsSizeDrawsInTheWindowFromTheNextSwap) {
    TestScene scene(device_);
    ASSERT_TRUE(scene.Ready());
    Resize(kWidth + 24, kHeight);
    D3DPRESENT_PARAMETERS windowSized = params_;
    windowSized.BackBufferWidth = windowSized.BackBufferHeight = 0;
    ASSERT_EQ(device_->Reset(&windowSized), S_OK);
    ASSERT_EQ(windowSized.BackBufferWidth, UINT(kWidth + 24));
    // The driver may still hold the window's old buffers until a swap: the
    // first frame goes through the framebuffer object, whole.
    Frame(scene, kWidth + 24, kHeight);
    ASSERT_EQ(presented_.width, kWidth + 24);
    EXPECT_TRUE(Near(presented_.At(kWidth + 21, kHeight - 3), RgbOf(kSceneQuad), 0));
    const Picture first = presented_;
    const std::uint64_t blits = Blits();
    Frame(scene, kWidth + 24, kHeight);
    EXPECT_EQ(Blits(), blits);
    EXPECT_EQ(Differing(presented_, first), 0);
    EXPECT_EQ(Differing(Screen(), first), 0);
}

}  // namespace
}  // namespace gltest
