// The sprite and the font on the real OpenGL device, rendered offscreen and
// read back: where text and sprite texels land in the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/gl/gl_device.h"
#include "platform/seams.h"
#include "platform/window.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    // Four bytes a pixel, rows packed: (2, 1) in a 640-wide picture starts at byte (640 + 2) * 4 =
    // 2568.
    const std::uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    // Any non-zero colour channel counts; the fourth byte is ignored.
    bool Lit(int x, int y) const { return At(x, y)[0] > 0 || At(x, y)[1] > 0 || At(x, y)[2] > 0; }
};

class TextGlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The offscreen video driver lets the window and GL context exist without a display;
        // overwrite 1 replaces any driver the environment already names.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window = OpenWindow(640, 480, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
        ASSERT_NE(window, nullptr) << WindowErrorText();
        d3d = platform::CreateGlDirect3D(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        // The size matches the 640 x 480 Render checks on read-back; the D16 auto depth buffer is
        // what D3DCLEAR_ZBUFFER clears.
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D16;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                    &params, &device),
                  S_OK);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), S_OK);
        D3DXFONT_DESCA desc{};
        desc.Height = 16;
        desc.Weight = FW_SEMIBOLD;
        desc.CharSet = DEFAULT_CHARSET;
        desc.OutputPrecision = OUT_TT_PRECIS;
        ASSERT_EQ(D3DXCreateFontIndirectA(device, &desc, &font), S_OK);
    }
    void TearDown() override {
        // Reverse creation order; each is guarded because an ASSERT in SetUp can stop before later
        // objects exist.
        if (font) font->Release();
        if (sprite) sprite->Release();
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
    }

    // Clears to black, lets draw() draw inside the scene, reads the frame.
    template <class F>
    Picture Render(F&& draw) {
        // Black with depth 1.0, so any lit pixel afterwards came from draw().
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        device->BeginScene();
        draw();
        device->EndScene();
        Picture picture;
        // The frame is read from the back buffer after EndScene, without a Present.
        EXPECT_TRUE(platform::gl::ReadBackBuffer(device, picture.rgba, picture.width, picture.height));
        EXPECT_EQ(picture.width, 640);
        EXPECT_EQ(picture.height, 480);
        return picture;
    }
    // Text drawn the way the engine's text pass draws it: moved by the
    // sprite's transform, no rect.
    Picture RenderText(const char* text, float x, float y) {
        return Render([&] {
            D3DXMATRIX m{};
            // Identity plus a translation in _41 and _42: the text's origin moves to (x, y).
            m._11 = m._22 = m._33 = m._44 = 1.0f;
            m._41 = x;
            m._42 = y;
            sprite->Begin(D3DXSPRITE_ALPHABLEND);
            sprite->SetTransform(&m);
            // Null rect and format 0 start the text at the origin, so only the transform places
            // it; count -1 reads to the terminator.
            font->DrawTextA(sprite, text, -1, nullptr, 0, 0xFFFFFFFF);
            sprite->End();
        });
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    ID3DXSprite* sprite = nullptr;
    ID3DXFont* font = nullptr;
};

TEST_F(TextGlTest, WhiteTextLightsPixelsOnlyInsideItsMeasuredBox) {
    RECT box{0, 0, 0, 0};
    // With DT_CALCRECT and no sprite the call only measures; box starts at (0, 0), so right and
    // bottom are the text's width and height.
    font->DrawTextA(nullptr, "FPS: 0", -1, &box, DT_CALCRECT, 0xFF000000);
    const Picture picture = RenderText("FPS: 0", 10, 10);
    ASSERT_EQ(picture.rgba.size(), size_t(640 * 480 * 4));

    int lit = 0, white = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (!picture.Lit(x, y)) continue;
            ++lit;
            const auto* p = picture.At(x, y);
            // White text blended onto black gives equal R, G and B at every coverage level.
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey levels only, at " << x << ", " << y;
            if (p[0] >= 250) ++white;
            // ASSERT stops at the first stray pixel, so a bad frame reports once instead of per
            // pixel.
            ASSERT_TRUE(x >= 10 && x < 10 + box.right && y >= 10 && y < 10 + box.bottom)
                << "lit pixel outside the measured box at " << x << ", " << y;
        }
    EXPECT_GT(lit, 40);
    EXPECT_GT(white, 10);  // stems on whole pixels come out fully white
}

TEST_F(TextGlTest, ASpritesSaveAndRestoreSendNothingToGl) {
    // A lit quad drawn, a sprite begun and ended around nothing, the quad
    // again: the sprite's states go on and off the device without a draw in
    // between, so GL hears of none of them.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
    };
    const Vertex quad[6] = {{-1, 1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1},  {-1, -1, 0.5f, 0, 0, -1},
                            {-1, -1, 0.5f, 0, 0, -1}, {1, 1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}};
    auto draw = [&] {
        device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof(Vertex));
    };
    // A reference to the live counters; before is a copy, so later reads show what came after it.
    const platform::gl::Counters& counters = *platform::gl::CountersOf(device);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    // The first draw happens before the copy, so its state uploads and program build are already
    // counted and the second draw meets the same states.
    draw();
    const platform::gl::Counters before = counters;
    for (DWORD flags : {DWORD{D3DXSPRITE_ALPHABLEND}, DWORD{0}}) {
        ASSERT_EQ(sprite->Begin(flags), S_OK);
        ASSERT_EQ(sprite->End(), S_OK);
    }
    draw();
    EXPECT_EQ(counters.draws, before.draws + 1);
    EXPECT_EQ(counters.stateChanges, before.stateChanges);
    EXPECT_EQ(counters.uniformUploads, before.uniformUploads);
    EXPECT_EQ(counters.programBuilds, before.programBuilds);
}

TEST_F(TextGlTest, Windows1252ByteDrawsItsGlyph) {
    // Counts lit pixels in the 40 x 40 corner holding text drawn at (10, 10) and records their
    // pattern.
    const auto litPixels = [](const Picture& p) {
        std::vector<bool> lit;
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                lit.push_back(p.Lit(x, y));
                count += p.Lit(x, y);
            }
        return std::make_pair(count, lit);
    };
    const auto umlaut = litPixels(RenderText("\xFC", 10, 10));
    const auto missing = litPixels(RenderText("\x9D", 10, 10));  // no character: the missing-glyph box
    EXPECT_GT(umlaut.first, 10);
    // The glyph must differ from the missing-glyph box, so the byte does not fall back to it.
    EXPECT_NE(umlaut.second, missing.second);
}

TEST_F(TextGlTest, SpriteMapsEachTexelOntoOnePixel) {
    // 4 x 4 texels, each a different colour.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // Red steps 60, 120, 180, 240 with x and green likewise with y, so all 16 texels differ; blue
    // is 200 throughout.
    const auto texel = [](int x, int y) { return D3DCOLOR_ARGB(255, 60 + 60 * x, 60 + 60 * y, 200); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const DWORD c = texel(x, y);
            // Rows advance by Pitch, which can exceed the 16 bytes a row needs.
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &c, 4);
        }
    texture->UnlockRect(0);

    const Picture picture = Render([&] {
        const D3DXVECTOR3 position(20, 30, 0);
        // Flags 0: no blending, so texels reach the frame unchanged.
        sprite->Begin(0);
        sprite->Draw(texture, nullptr, nullptr, &position, 0xFFFFFFFF);
        sprite->End();
    });
    // A 6 x 6 window one pixel past each edge: the inner 4 x 4 must match its texels, the ring
    // must stay black; 2 levels of slack allow for rounding.
    for (int y = -1; y <= 4; ++y)
        for (int x = -1; x <= 4; ++x) {
            const auto* p = picture.At(20 + x, 30 + y);
            const bool inside = x >= 0 && x < 4 && y >= 0 && y < 4;
            const DWORD c = inside ? texel(x, y) : 0;
            // p[0] holds red, compared with bits 16..23 of the ARGB colour.
            EXPECT_NEAR(p[0], int((c >> 16) & 0xFF), 2) << x << ", " << y;
            EXPECT_NEAR(p[1], int((c >> 8) & 0xFF), 2) << x << ", " << y;
            EXPECT_NEAR(p[2], int(c & 0xFF), 2) << x << ", " << y;
        }
    texture->Release();
}

}  // namespace
