// Texture pixels on the GL device: a frame shown again is neither converted
// nor uploaded again, textures that share pixels stay textures of their
// own, a texture released while locked leaves nothing to trust, and a
// 32-bit frame goes to GL from its own rows and comes back when asked for.
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/texture_handover.h"
#include "platform/texture_sharing.h"
#include "platform/texture_upload.h"
#include "platform/vfw.h"
#include "tests/gl/gl_fixture.h"

namespace gltest {
namespace {

constexpr int kDibWidth = 6, kDibHeight = 4;

// A bottom-up DIB of kDibWidth x kDibHeight pixels of that many bits, rows
// padded to 4 bytes, pixels zero.
std::vector<BYTE> EmptyDib(int bits, int* rowBytes) {
    *rowBytes = (kDibWidth * bits / 8 + 3) / 4 * 4;
    std::vector<BYTE> dib(40 + std::size_t(*rowBytes) * kDibHeight);
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = kDibWidth;
    header.biHeight = kDibHeight;
    header.biPlanes = 1;
    header.biBitCount = WORD(bits);
    std::memcpy(dib.data(), &header, sizeof header);
    return dib;
}

// A 24-bit DIB of one colour (0xRRGGBB).
std::vector<BYTE> SolidDib(std::uint32_t rgb) {
    int row = 0;
    std::vector<BYTE> dib = EmptyDib(24, &row);
    for (int y = 0; y < kDibHeight; ++y)
        for (int x = 0; x < kDibWidth; ++x) {
            BYTE* p = &dib[40 + y * row + x * 3];
            p[0] = BYTE(rgb), p[1] = BYTE(rgb >> 8), p[2] = BYTE(rgb >> 16);
        }
    return dib;
}

// A 32-bit DIB: the top two rows red, the bottom two blue, the fourth byte
// of each pixel 0 (it is not alpha).
std::vector<BYTE> RedOverBlueDib32() {
    int row = 0;
    std::vector<BYTE> dib = EmptyDib(32, &row);
    for (int stored = 0; stored < kDibHeight; ++stored) {
        const std::uint32_t bgr0 = stored < kDibHeight / 2 ? 0x000000FFu : 0x00FF0000u;  // bottom rows first
        for (int x = 0; x < kDibWidth; ++x) std::memcpy(&dib[40 + stored * row + x * 4], &bgr0, 4);
    }
    return dib;
}

// A 32-bit DIB of one colour (0xRRGGBB).
std::vector<BYTE> SolidDib32(std::uint32_t rgb) {
    int row = 0;
    std::vector<BYTE> dib = EmptyDib(32, &row);
    for (int y = 0; y < kDibHeight; ++y)
        for (int x = 0; x < kDibWidth; ++x) std::memcpy(&dib[40 + y * row + x * 4], &rgb, 4);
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

    // Red above, blue below: the picture upright on screen.
    ::testing::AssertionResult ShowsRedOverBlue() {
        const Picture picture = Read();
        const Rgb top = picture.At(picture.width / 2, picture.height / 4);
        const Rgb bottom = picture.At(picture.width / 2, picture.height * 3 / 4);
        if (Near(top, {255, 0, 0}) && Near(bottom, {0, 0, 255})) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "top " << Near(top, {255, 0, 0}) << ", bottom "
                                             << Near(bottom, {0, 0, 255});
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

// A 32-bit frame (the AVI module's best display format) goes to GL as its
// rows when it is made, in one upload, bottom row first, with no CPU copy,
// and is drawn upright. A lock reads it back upright, its fourth byte read
// as X8R8G8B8's opaque; a texture sharing those pixels takes over its GL
// texture, rows in that order, uploading nothing, and keeps the picture
// through a Reset.
TEST_F(TexturePixelsTest, A32BitFrameGoesToGlFromItsRowsAndComesBack) {
    Unlit();
    const std::uint64_t before = platform::gl::CountersOf(device_)->textureUploads;
    IDirect3DTexture9* frame = LoadFrame(RedOverBlueDib32());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(platform::gl::CountersOf(device_)->textureUploads, before + 1);
    EXPECT_EQ(DrawWith(frame), 0u);
    EXPECT_TRUE(ShowsRedOverBlue());

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(frame->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    for (int y = 0; y < 4; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                 std::ptrdiff_t{locked.Pitch} * y);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(row[x], y < 2 ? 0xFFFF0000u : 0xFF0000FFu) << x << ", " << y;
    }
    ASSERT_EQ(frame->UnlockRect(0), S_OK);

    IDirect3DTexture9* copy = nullptr;
    ASSERT_EQ(dynamic_cast<platform::TextureSharing*>(device_)->CreateTextureSharing(frame, &copy), S_OK);
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    frame->Release();
    EXPECT_EQ(DrawWith(copy), 0u);
    EXPECT_TRUE(ShowsRedOverBlue()) << "the shared copy";

    ASSERT_EQ(device_->Reset(&params_), S_OK);
    Unlit();
    DrawWith(copy);
    EXPECT_TRUE(ShowsRedOverBlue()) << "after a Reset";
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    copy->Release();
}

// A frame that GL alone holds is brought back when the device drops every
// GL object (a loss), and is drawn upright after the Reset that follows.
TEST_F(TexturePixelsTest, AFrameThatGlAloneHoldsOutlivesADeviceLoss) {
    Unlit();
    IDirect3DTexture9* frame = LoadFrame(RedOverBlueDib32());
    ASSERT_NE(frame, nullptr);
    platform::gl::SimulateDeviceLoss(device_, 0);
    ASSERT_EQ(device_->Reset(&params_), S_OK);
    Unlit();
    EXPECT_EQ(DrawWith(frame), 1u);
    EXPECT_TRUE(ShowsRedOverBlue());
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    frame->Release();
}

// Rows go only into what can hold them as they are; a refusal changes
// nothing, and rows that come later still do.
TEST_F(TexturePixelsTest, RowsGoOnlyIntoAWholeOneLevelX8R8G8B8Texture) {
    Unlit();
    auto* upload = dynamic_cast<platform::TextureUpload*>(device_);
    ASSERT_NE(upload, nullptr);
    const std::vector<std::uint32_t> red(6 * 4, 0xFFFF0000u);
    const BYTE* top = reinterpret_cast<const BYTE*>(red.data());
    auto make = [&](UINT levels, D3DFORMAT format) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(6, 4, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
        return texture;
    };
    IDirect3DTexture9* alpha = make(1, D3DFMT_A8R8G8B8);
    IDirect3DTexture9* chain = make(2, D3DFMT_X8R8G8B8);
    IDirect3DTexture9* target = make(1, D3DFMT_X8R8G8B8);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(target->LockRect(0, &locked, nullptr, 0), S_OK);
    EXPECT_EQ(upload->FillTextureFromRows(target, top, 24), D3DERR_INVALIDCALL) << "locked";
    ASSERT_EQ(target->UnlockRect(0), S_OK);
    struct Refused {
        IDirect3DTexture9* texture;
        const BYTE* top;
        INT pitch;
        const char* what;
    } refused[] = {{alpha, top, 24, "alpha format"}, {chain, top, 24, "two levels"},
                   {target, top, 20, "pitch shorter than a row"}, {target, top, -20, "short negative pitch"},
                   {target, nullptr, 24, "no rows"}, {nullptr, top, 24, "no texture"}};
    const std::uint64_t uploads = platform::gl::CountersOf(device_)->textureUploads;
    for (const Refused& r : refused)
        EXPECT_EQ(upload->FillTextureFromRows(r.texture, r.top, r.pitch), D3DERR_INVALIDCALL) << r.what;
    EXPECT_EQ(platform::gl::CountersOf(device_)->textureUploads, uploads);

    // Padded top-down rows: one row of 8 pixels a row, 6 of them used.
    std::vector<std::uint32_t> padded(8 * 4, 0xFF0000FFu);
    for (int y = 0; y < 2; ++y) std::fill_n(padded.begin() + y * 8, 6, 0xFFFF0000u);
    ASSERT_EQ(upload->FillTextureFromRows(target, reinterpret_cast<const BYTE*>(padded.data()), 32), S_OK);
    DrawWith(target);
    EXPECT_TRUE(ShowsRedOverBlue());
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    for (IDirect3DTexture9* t : {alpha, chain, target}) t->Release();
}

// The video step offers the frame it is about to let go of: the next frame
// filled from rows writes into its GL texture, so one frame-sized GL texture
// lives, not two. Only a fill of the same size and format takes it; the
// offered texture then holds nothing known, and its release leaves no GL
// texture behind for the next frame to take.
TEST_F(TexturePixelsTest, AFrameFilledFromRowsTakesTheOfferedFramesStorage) {
    Unlit();
    auto* upload = dynamic_cast<platform::TextureUpload*>(device_);
    auto* handover = dynamic_cast<platform::TextureHandover*>(device_);
    ASSERT_NE(upload, nullptr);
    ASSERT_NE(handover, nullptr);
    using Rows = platform::TextureHandover::Rows;
    const auto reuses = [&] { return platform::gl::CountersOf(device_)->textureReuses; };
    IDirect3DTexture9* old = LoadFrame(RedOverBlueDib32());
    ASSERT_NE(old, nullptr);

    // Another size, and a fill refused: the offered frame keeps its picture.
    IDirect3DTexture9* wider = nullptr;
    ASSERT_EQ(device_->CreateTexture(8, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &wider, nullptr), S_OK);
    const std::vector<std::uint32_t> green(8 * 4, 0xFF00FF00u);
    handover->OfferStorage(old, Rows::kNew);
    EXPECT_EQ(upload->FillTextureFromRows(wider, reinterpret_cast<const BYTE*>(green.data()), 16), D3DERR_INVALIDCALL);
    ASSERT_EQ(upload->FillTextureFromRows(wider, reinterpret_cast<const BYTE*>(green.data()), 32), S_OK);
    handover->OfferStorage(nullptr, Rows::kNew);
    wider->Release();
    DrawWith(old);
    EXPECT_TRUE(ShowsRedOverBlue()) << "after fills it did not fit";

    std::uint64_t before = reuses();
    handover->OfferStorage(old, Rows::kNew);
    IDirect3DTexture9* next = LoadFrame(SolidDib32(0x00FF00));
    handover->OfferStorage(nullptr, Rows::kNew);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(reuses(), before + 1) << "the offered GL texture taken";
    EXPECT_EQ(DrawWith(next), 0u);
    EXPECT_TRUE(Near(Centre(), {0, 255, 0}));
    ASSERT_EQ(device_->SetTexture(0, next), S_OK);
    old->Release();

    // Nothing of the old frame went to the pool: a frame made now without
    // an offer takes no GL texture there.
    before = reuses();
    IDirect3DTexture9* third = LoadFrame(SolidDib32(0x0000FF));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(reuses(), before);
    EXPECT_EQ(DrawWith(third), 0u);
    EXPECT_TRUE(Near(Centre(), {0, 0, 255}));
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    next->Release();
    third->Release();
}

// The same frame asked for again: the offer says the rows are those the
// offered texture was filled from, and its GL texture is kept as it is,
// nothing uploaded. Where the offered texture no longer holds exactly those
// rows (written since), or the rows lie otherwise, the rows are uploaded.
TEST_F(TexturePixelsTest, TheSameFrameAgainKeepsWhatTheOfferedTextureHolds) {
    Unlit();
    auto* handover = dynamic_cast<platform::TextureHandover*>(device_);
    ASSERT_NE(handover, nullptr);
    using Rows = platform::TextureHandover::Rows;
    struct Step {
        const char* what;
        bool writtenSince;  // the shown texture locked and written after its fill
        std::uint32_t rgb;
        std::uint64_t uploads;
    };
    const Step steps[] = {{"same rows", false, 0x00FF00, 0},
                          {"same rows again", false, 0x00FF00, 0},
                          {"written since its fill", true, 0x00FF00, 1},
                          {"same rows after that", false, 0x00FF00, 0}};
    const std::uint64_t* uploads = &platform::gl::CountersOf(device_)->textureUploads;
    IDirect3DTexture9* shown = LoadFrame(SolidDib32(0x00FF00));
    ASSERT_NE(shown, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.writtenSince) {
            D3DLOCKED_RECT locked{};
            ASSERT_EQ(shown->LockRect(0, &locked, nullptr, 0), S_OK);
            static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFFFF00FFu;
            ASSERT_EQ(shown->UnlockRect(0), S_OK);
        }
        const std::uint64_t before = *uploads;
        handover->OfferStorage(shown, Rows::kSameAsOutgoing);
        IDirect3DTexture9* made = LoadFrame(SolidDib32(step.rgb));
        handover->OfferStorage(nullptr, Rows::kNew);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(*uploads - before, step.uploads);
        ASSERT_EQ(device_->SetTexture(0, made), S_OK);
        shown->Release();
        shown = made;
        EXPECT_EQ(DrawWith(made), 0u);
        EXPECT_TRUE(Near(Centre(), RgbOf(step.rgb)));
    }
    ASSERT_EQ(device_->SetTexture(0, nullptr), S_OK);
    shown->Release();
}

}  // namespace
}  // namespace gltest
