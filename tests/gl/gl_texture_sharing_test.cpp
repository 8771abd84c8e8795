// Texture pixels on the GL device: a frame shown again is neither converted
// nor uploaded again, textures that share pixels stay textures of their
// own, and a texture released while locked leaves nothing to trust.
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/texture_sharing.h"
#include "platform/vfw.h"
#include "tests/gl/gl_fixture.h"

namespace gltest {
namespace {

// A 24-bit bottom-up DIB of one colour (0xRRGGBB), 6 x 4 pixels.
std::vector<BYTE> SolidDib(std::uint32_t rgb) {
    constexpr int kWidth = 6, kHeight = 4, kRow = (kWidth * 3 + 3) / 4 * 4;
    std::vector<BYTE> dib(40 + kRow * kHeight);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    std::memcpy(dib.data(), &header, sizeof header);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &dib[40 + y * kRow + x * 3];
            p[0] = BYTE(rgb), p[1] = BYTE(rgb >> 8), p[2] = BYTE(rgb >> 16);
        }
    return dib;
}

class TexturePixelsTest : public GlDeviceTest {
protected:
    // The engine's call for a decoded frame.
    IDirect3DTexture9* LoadFrame(const std::vector<BYTE>& dib) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, dib.data(), UINT(dib.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      &texture),
                  S_OK);
        return texture;
    }

    // Draws a quad with the texture bound (as the mesh pass leaves it) and
    // returns the texture uploads it took.
    std::uint64_t DrawWith(IDirect3DTexture9* texture) {
        const std::uint64_t uploads = platform::gl::CountersOf(device_)->textureUploads;
        EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
        Clear(0);
        Draw(Quad(0.5f, 0xFFFFFFFF), kVertexFvf);
        return platform::gl::CountersOf(device_)->textureUploads - uploads;
    }

    static const void* Bits(IDirect3DTexture9* texture) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        EXPECT_EQ(texture->UnlockRect(0), S_OK);
        return locked.pBits;
    }
};

// The engine's video step: each pass makes a new texture from the frame it
// asked for while the last one is still bound, and lets that one go when it
// binds the new one. A frame asked for again shares the shown texture's
// pixels (the very same memory: nothing converted) and its GL texture
// (nothing uploaded).
TEST_F(TexturePixelsTest, AFrameShownAgainIsNeitherConvertedNorUploaded) {
    Unlit();
    struct Step {
        std::uint32_t rgb;
        bool shared;
        std::uint64_t uploads;
    };
    const Step steps[] = {{0x00FF00, false, 1}, {0x00FF00, true, 0}, {0xFF0000, false, 1},
                          {0x00FF00, false, 1}, {0x00FF00, true, 0}, {0x0000FF, false, 1}};
    IDirect3DTexture9* shown = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.rgb);
        IDirect3DTexture9* made = LoadFrame(SolidDib(step.rgb));
        ASSERT_NE(made, nullptr);
        if (shown) {
            EXPECT_EQ(Bits(made) == Bits(shown), step.shared);
            shown->Release();  // still bound: it goes with the next SetTexture
        }
        shown = made;
        EXPECT_EQ(DrawWith(made), step.uploads);
        EXPECT_TRUE(Near(Centre(), RgbOf(step.rgb)));
    }
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    shown->Release();
}

// Textures that share pixels are still two textures: writing one leaves the
// other as it was, in memory and on screen.
TEST_F(TexturePixelsTest, ASharedTextureWrittenGetsPixelsOfItsOwn) {
    Unlit();
    IDirect3DTexture9* first = MakeTexture(4, 4, std::vector<D3DCOLOR>(16, 0xFF00FF00));
    auto* sharing = dynamic_cast<platform::TextureSharing*>(device_);
    ASSERT_NE(sharing, nullptr);
    IDirect3DTexture9* second = nullptr;
    ASSERT_EQ(sharing->CreateTextureSharing(first, &second), S_OK);
    EXPECT_EQ(Bits(first), Bits(second));

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(second->LockRect(0, &locked, nullptr, 0), S_OK);
    EXPECT_NE(locked.pBits, Bits(first));
    // A texture locked for writing is no source to share.
    IDirect3DTexture9* third = nullptr;
    EXPECT_EQ(sharing->CreateTextureSharing(second, &third), D3DERR_INVALIDCALL);
    EXPECT_EQ(third, nullptr);
    std::vector<D3DCOLOR> red(16, 0xFFFF0000);
    std::memcpy(locked.pBits, red.data(), 64);
    ASSERT_EQ(second->UnlockRect(0), S_OK);

    DrawWith(first);
    EXPECT_TRUE(Near(Centre(), {0, 255, 0}));
    DrawWith(second);
    EXPECT_TRUE(Near(Centre(), {255, 0, 0}));
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    first->Release();
    second->Release();
}

// A texture drawn, then locked and written, then released while still
// locked: its GL texture, taken by the next texture of its size, holds the
// picture drawn, not the one written. A texture that holds the written
// bytes must still show them.
TEST_F(TexturePixelsTest, ATextureReleasedWhileLockedLeavesUnknownContents) {
    Unlit();
    IDirect3DTexture9* drawn = MakeTexture(4, 4, std::vector<D3DCOLOR>(16, 0xFF00FF00));
    EXPECT_EQ(DrawWith(drawn), 1u);
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(drawn->LockRect(0, &locked, nullptr, 0), S_OK);
    std::vector<D3DCOLOR> blue(16, 0xFF0000FF);
    std::memcpy(locked.pBits, blue.data(), 64);
    drawn->Release();  // never unlocked

    const std::uint64_t reuses = platform::gl::CountersOf(device_)->textureReuses;
    IDirect3DTexture9* next = MakeTexture(4, 4, blue);
    EXPECT_EQ(DrawWith(next), 1u);
    EXPECT_EQ(platform::gl::CountersOf(device_)->textureReuses, reuses + 1);
    EXPECT_TRUE(Near(Centre(), {0, 0, 255}));
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    next->Release();
}

}  // namespace
}  // namespace gltest
