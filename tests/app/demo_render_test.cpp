// Frames of the demo scene on the real OpenGL device, rendered offscreen and
// read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/demo.h"
#include "engine/engine.h"
#include "platform/gl/gl_device.h"
#include "platform/seams.h"
#include "platform/window.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    const std::uint8_t* At(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
    bool Black(int x, int y) const { return At(x, y)[0] < 8 && At(x, y)[1] < 8 && At(x, y)[2] < 8; }
    bool White(int x, int y) const { return At(x, y)[0] > 200 && At(x, y)[1] > 200 && At(x, y)[2] > 200; }
};

void NoSleep(DWORD) {}

// The display and scene stay up for the whole suite: one GL context.
class DemoRenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::SetSleepFunction(&NoSleep);
        std::string reason;
        opened = OpenDemoDisplay(&reason);
        ASSERT_TRUE(opened) << reason;
        SetUpScene(scene);
    }
    static void TearDownTestSuite() {
        platform::SetSleepFunction(nullptr);
        ShutdownWindows();
    }
    void SetUp() override {
        ASSERT_TRUE(opened);
        EngineState.FrameSeconds = 0.016f;
    }

    // One frame with the FPS text, read back before it is presented.
    static Picture Frame() {
        QueueText(10, 10, "FPS: 0");
        RenderFrame();
        Picture p;
        EXPECT_TRUE(platform::gl::ReadBackBuffer(EngineState.Device, p.rgba, p.width, p.height));
        PresentFrame();
        return p;
    }

    static RECT TextBox(const char* text) {
        RECT box{0, 0, 0, 0};
        EngineState.FontList->SeekIndex(0)->font->DrawTextA(nullptr, text, -1, &box, DT_CALCRECT, 0xFF000000u);
        return {10 + box.left, 10 + box.top, 10 + box.right, 10 + box.bottom};
    }

    static inline bool opened = false;
    static inline DemoScene scene{};
};

TEST_F(DemoRenderTest, BlackBackgroundLitCubeAndWhiteText) {
    TurnObject(scene.cube, 30.0f, 20.0f, 10.0f);  // show three faces
    const Picture p = Frame();
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    for (auto [x, y] : {std::pair{0, 479}, {639, 0}, {639, 479}, {300, 20}}) EXPECT_TRUE(p.Black(x, y)) << x << "," << y;

    // Some of the cube's faces face the light and are lit; the untextured
    // cube has no ambient term, so faces turned away stay dark.
    int lit = 0;
    for (int y = 160; y < 320; ++y)
        for (int x = 240; x < 400; ++x) lit += !p.Black(x, y);
    EXPECT_GT(lit, 2000);

    const RECT box = TextBox("FPS: 0");
    EXPECT_GT(box.right - box.left, 20);
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool in = x >= box.left && x < box.right && y >= box.top && y < box.bottom;
            (in ? inside : outside) += p.White(x, y);
        }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0);
}

TEST_F(DemoRenderTest, ATexturedCubeShowsTheTextureAtFullBrightness) {
    const ObjectHandle texture = AddTexture(4, 4);
    Texture* t = reinterpret_cast<Texture*>(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(t->texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                0xFF3080C0u;
    t->texture->UnlockRect(0);
    ASSERT_EQ(SetMeshTexture(scene.cube, texture), 1);

    TurnObject(scene.cube, 25.0f, 35.0f, 0.0f);
    const Picture p = Frame();
    // Every covered pixel, on every visible face, is the texture's colour:
    // the material's white emission saturates the lighting.
    int covered = 0, off = 0;
    for (int y = 100; y < 380; ++y)
        for (int x = 180; x < 460; ++x) {
            if (p.Black(x, y)) continue;
            ++covered;
            const std::uint8_t* c = p.At(x, y);
            off += std::abs(c[0] - 0x30) > 3 || std::abs(c[1] - 0x80) > 3 || std::abs(c[2] - 0xC0) > 3;
        }
    EXPECT_GT(covered, 10000);
    EXPECT_LT(off, covered / 100);  // edges only
    SetMeshTexture(scene.cube, 0);
}

TEST_F(DemoRenderTest, ALostContextIsRecoveredWithThePictureBack) {
    const Picture before = Frame();
    platform::gl::SimulateDeviceLoss(EngineState.Device, 1);
    EngineState.FrameSeconds = 0.0f;  // no turning: the same picture again
    QueueText(10, 10, "FPS: 0");
    RenderFrame();
    PresentFrame();  // fails; the reset fails too
    EXPECT_NE(EngineState.DeviceLost, S_OK);
    EXPECT_EQ(QueueText(10, 10, "FPS: 0", 0, 0xFFFFFFFF, 0, 0), 0);
    RenderFrame();   // draws nothing
    PresentFrame();  // fails again; this reset works
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
    const Picture after = Frame();
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    int differing = 0;
    for (std::size_t i = 0; i < after.rgba.size(); ++i) differing += std::abs(after.rgba[i] - before.rgba[i]) > 2;
    EXPECT_EQ(differing, 0);
}

}  // namespace
