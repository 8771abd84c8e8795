// Empty textures and the packed-DIB loader against the recording device.
#include <cstring>
#include <functional>
#include <utility>

#include "platform/d3dx9.h"
#include "tests/d3dx/recording_fixture.h"

namespace {

using d3dx_test::RecordingDeviceTest;

// A packed DIB: 40-byte header, optional colour table, rows padded to 4
// bytes, stored bottom-up unless topDown. pixel(x, y) gives 0xRRGGBB for
// 24/32 bits and the palette index for 8 bits; y = 0 is the top row.
std::vector<BYTE> MakeDib(int width, int height, int bits, bool topDown,
                          const std::function<std::uint32_t(int, int)>& pixel,
                          const std::vector<std::uint32_t>& palette = {}) {
    const int rowBytes = (width * bits + 31) / 32 * 4;
    std::vector<BYTE> dib(40 + palette.size() * 4 + std::size_t(rowBytes) * height);
    auto put32 = [&dib](std::size_t at, std::uint32_t v) { std::memcpy(&dib[at], &v, 4); };
    auto put16 = [&dib](std::size_t at, std::uint16_t v) { std::memcpy(&dib[at], &v, 2); };
    put32(0, 40);
    put32(4, std::uint32_t(width));
    put32(8, std::uint32_t(topDown ? -height : height));
    put16(12, 1);
    put16(14, std::uint16_t(bits));
    put32(20, std::uint32_t(rowBytes * height));  // biSizeImage
    put32(32, std::uint32_t(palette.size()));
    for (std::size_t i = 0; i < palette.size(); ++i) put32(40 + i * 4, palette[i]);
    const std::size_t pixels = 40 + palette.size() * 4;
    for (int y = 0; y < height; ++y) {
        BYTE* row = &dib[pixels + std::size_t(topDown ? y : height - 1 - y) * rowBytes];
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixel(x, y);
            if (bits == 8) {
                row[x] = BYTE(p);
            } else {
                BYTE* at = row + x * (bits / 8);
                at[0] = BYTE(p), at[1] = BYTE(p >> 8), at[2] = BYTE(p >> 16);  // B, G, R
                if (bits == 32) at[3] = 0x5A;  // not alpha
            }
        }
    }
    return dib;
}

std::uint32_t Gradient(int x, int y) { return std::uint32_t(x * 40) << 16 | std::uint32_t(y * 40) << 8 | 7; }

// Level `level` of a 32-bit texture as 0xAARRGGBB pixels, rows top-down.
std::vector<std::uint32_t> Pixels(IDirect3DTexture9* texture, UINT level = 0) {
    D3DSURFACE_DESC desc;
    EXPECT_EQ(S_OK, texture->GetLevelDesc(level, &desc));
    D3DLOCKED_RECT locked;
    EXPECT_EQ(S_OK, texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY));
    std::vector<std::uint32_t> out(desc.Width * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&out[y * desc.Width], static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, desc.Width * 4);
    texture->UnlockRect(level);
    return out;
}

class D3dxTexture : public RecordingDeviceTest {
protected:
    ~D3dxTexture() override {
        if (texture) texture->Release();
        EXPECT_EQ(0, device->LiveTextures());
    }

    // The engine's call for a decoded frame, with the buffer's real size.
    HRESULT LoadFrame(const std::vector<BYTE>& dib, UINT width = D3DX_DEFAULT, UINT height = D3DX_DEFAULT,
                      UINT size = ~0u) {
        // An exact-size heap copy, so a read past the end is a read past the allocation.
        std::vector<BYTE> exact(dib.begin(), dib.begin() + std::min<std::size_t>(size, dib.size()));
        return D3DXCreateTextureFromFileInMemoryEx(device, exact.data(), UINT(exact.size()), width, height, 1, 0,
                                                   D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                   D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    }

    IDirect3DTexture9* texture = nullptr;
};

TEST_F(D3dxTexture, CreateTextureMakesZeroSizesOneAndAsksForTheFullChain) {
    ASSERT_EQ(S_OK, D3DXCreateTexture(device, 0, 0, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    EXPECT_EQ((std::vector<std::string>{"CreateTexture(1, 1, 0, 0, 21, 1) -> tex#1"}), Calls());
    D3DSURFACE_DESC desc;
    ASSERT_EQ(S_OK, texture->GetLevelDesc(0, &desc));
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    EXPECT_EQ(D3DFMT_A8R8G8B8, desc.Format);
    texture->Release();

    ASSERT_EQ(S_OK, D3DXCreateTexture(device, 128, 32, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    EXPECT_EQ(8u, texture->GetLevelCount());
    ASSERT_EQ(S_OK, texture->GetLevelDesc(6, &desc));
    EXPECT_EQ(2u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    // Nothing filled yet: D3DX leaves every level as the device made it,
    // transparent black (the engine's AddTexture paints it white).
    for (UINT level : {0u, 6u, 7u}) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(S_OK, texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY));
        EXPECT_EQ(0u, *static_cast<const std::uint32_t*>(locked.pBits)) << level;
        texture->UnlockRect(level);
    }
}

TEST_F(D3dxTexture, CreateTextureDefaultsAndFormats) {
    struct Case {
        UINT width, height, levels;
        D3DFORMAT format;
        const char* call;
    } const cases[] = {
        {D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_A8R8G8B8, "CreateTexture(256, 256, 1, 0, 21, 1) -> tex#1"},
        {D3DX_DEFAULT, 64, D3DX_DEFAULT, D3DFMT_UNKNOWN, "CreateTexture(64, 64, 0, 0, 21, 1) -> tex#2"},
        {16, 8, 20, D3DFMT_R8G8B8, "CreateTexture(16, 8, 5, 0, 22, 1) -> tex#3"},  // no 24-bit textures
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* made = nullptr;
        ASSERT_EQ(S_OK, D3DXCreateTexture(device, c.width, c.height, c.levels, 0, c.format, D3DPOOL_MANAGED, &made));
        EXPECT_EQ(c.call, Calls().back());
        made->Release();
    }
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTexture(nullptr, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateTexture(device, 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr));
}

TEST_F(D3dxTexture, LoadsEveryPixelOfTwentyFourAndThirtyTwoBitDibsInBothRowOrders) {
    int made = 0;
    for (int bits : {24, 32}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " bits top-down" : " bits bottom-up"));
            log->Clear();
            // 6 wide: padded 24-bit rows, read four pixels at a time and then two.
            ASSERT_EQ(S_OK, LoadFrame(MakeDib(6, 2, bits, topDown, Gradient)));
            EXPECT_EQ((std::vector<std::string>{"CreateTexture(6, 2, 1, 0, 22, 1) -> tex#" + std::to_string(++made)}),
                      Calls());
            const std::vector<std::uint32_t> pixels = Pixels(texture);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 6; ++x)
                    EXPECT_EQ(0xFF000000u | Gradient(x, y), pixels[y * 6 + x]) << "x " << x << " y " << y;
            texture->Release();
            texture = nullptr;
        }
    }
}

// A DIB that holds the picture of the texture bound to stage 0 (a video
// frame asked for again) gives a new texture with that picture: copied from
// the bound one on a device that cannot share (this one), with no new
// picture made of the DIB; any other DIB is read as usual.
TEST_F(D3dxTexture, ADibShownAlreadyIsCopiedFromTheBoundTexture) {
    // 20 rows: more than the loader compares first (every 16th).
    const std::vector<BYTE> first = MakeDib(5, 20, 24, false, Gradient);
    ASSERT_EQ(S_OK, LoadFrame(first));
    IDirect3DTexture9* shown = std::exchange(texture, nullptr);
    ASSERT_EQ(S_OK, device->SetTexture(0, shown));
    log->Clear();
    ASSERT_EQ(S_OK, LoadFrame(first));
    EXPECT_NE(texture, shown);
    EXPECT_EQ((std::vector<std::string>{"CreateTexture(5, 20, 1, 0, 22, 1) -> tex#2"}), Calls());
    EXPECT_EQ(Pixels(shown), Pixels(texture));
    texture->Release();
    texture = nullptr;
    // Other pictures are read: all other, or other in one pixel of a row
    // between the ones compared first, at either end of a row.
    for (const auto& [x, y] : {std::pair{-1, -1}, std::pair{0, 3}, std::pair{4, 17}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        const std::vector<BYTE> other = MakeDib(5, 20, 24, false, [x = x, y = y](int px, int py) {
            return x < 0 ? Gradient(py, px) : Gradient(px, py) ^ (px == x && py == y ? 0x010000u : 0u);
        });
        ASSERT_EQ(S_OK, LoadFrame(other));
        const std::vector<std::uint32_t> pixels = Pixels(texture);
        EXPECT_NE(Pixels(shown), pixels);
        if (x >= 0) {
            EXPECT_EQ(0xFF000000u | (Gradient(x, y) ^ 0x010000u), pixels[y * 5 + x]);
        }
        texture->Release();
        texture = nullptr;
    }
    ASSERT_EQ(S_OK, device->SetTexture(0, nullptr));
    shown->Release();
}

TEST_F(D3dxTexture, LoadsEightBitDibsThroughTheirColourTable) {
    const std::vector<std::uint32_t> palette = {0x00102030, 0x00A0B0C0, 0x00FFFFFF};
    const std::vector<BYTE> dib =
        MakeDib(2, 2, 8, false, [](int x, int y) { return std::uint32_t(y == 1 && x == 1 ? 200 : x + y); }, palette);
    ASSERT_EQ(S_OK, LoadFrame(dib));
    // Index 200 lies outside the three-entry table and reads as black.
    EXPECT_EQ((std::vector<std::uint32_t>{0xFF102030, 0xFFA0B0C0, 0xFFA0B0C0, 0xFF000000}), Pixels(texture));
}

TEST_F(D3dxTexture, ScalesToTheRequestedSize) {
    // Left half red, right half blue, 4 x 2, into 2 x 1.
    const std::vector<BYTE> dib = MakeDib(4, 2, 24, false, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    ASSERT_EQ(S_OK, LoadFrame(dib, 2, 1));
    std::vector<std::uint32_t> pixels = Pixels(texture);
    ASSERT_EQ(2u, pixels.size());
    EXPECT_GT(pixels[0] >> 16 & 0xFF, pixels[0] & 0xFF);  // mostly red
    EXPECT_GT(pixels[1] & 0xFF, pixels[1] >> 16 & 0xFF);  // mostly blue
    texture->Release();
    texture = nullptr;

    // A flat colour stays exact through enlarging, and through the mip chain.
    const std::vector<BYTE> flat = MakeDib(4, 4, 24, true, [](int, int) { return 0x336699u; });
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, flat.data(), UINT(flat.size()), 8, 8, 0, 0,
                                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                                        D3DX_DEFAULT, 0, nullptr, nullptr, &texture));
    ASSERT_EQ(4u, texture->GetLevelCount());
    for (UINT level = 0; level < 4; ++level)
        for (std::uint32_t p : Pixels(texture, level)) EXPECT_EQ(0xFF336699u, p) << "level " << level;
}

TEST_F(D3dxTexture, PointFilterPicksSourcePixelsAndColourKeyClearsItsColour) {
    const std::vector<BYTE> dib = MakeDib(4, 1, 24, false, [](int x, int) { return std::uint32_t(x) * 0x101010u; });
    ASSERT_EQ(S_OK, D3DXCreateTextureFromFileInMemoryEx(device, dib.data(), UINT(dib.size()), 2, 1, 1, 0,
                                                        D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                        D3DX_DEFAULT, 0xFF101010u, nullptr, nullptr, &texture));
    // Output pixel centres fall on source pixels 1 and 3; pixel 1 is the key.
    EXPECT_EQ((std::vector<std::uint32_t>{0x00000000u, 0xFF303030u}), Pixels(texture));
}

TEST_F(D3dxTexture, RefusesMalformedHeadersBeforeReadingPixels) {
    const std::vector<BYTE> good = MakeDib(4, 4, 24, false, Gradient);
    auto patch = [](std::vector<BYTE> dib, std::size_t at, std::uint32_t value, int bytes = 4) {
        std::memcpy(&dib[at], &value, bytes);
        return dib;
    };
    struct Case {
        const char* what;
        std::vector<BYTE> dib;
        UINT size;
    } const cases[] = {
        {"one byte short", good, UINT(good.size() - 1)},
        {"shorter than a header", good, 39},
        {"header size huge", patch(good, 0, 0xFFFFFFF0u), ~0u},
        {"header size too small", patch(good, 0, 12), ~0u},
        {"negative width", patch(good, 4, std::uint32_t(-4)), ~0u},
        {"zero width", patch(good, 4, 0), ~0u},
        {"huge width", patch(good, 4, 0x7FFFFFFFu), ~0u},
        {"width whose row size overflows 32 bits", patch(good, 4, 0x40000001u), ~0u},
        {"zero height", patch(good, 8, 0), ~0u},
        {"most negative height", patch(good, 8, 0x80000000u), ~0u},
        {"two planes", patch(good, 12, 2, 2), ~0u},
        {"16 bits", patch(good, 14, 16, 2), ~0u},
        {"4 bits", patch(good, 14, 4, 2), ~0u},
        {"run-length compressed", patch(good, 16, 1), ~0u},
        {"colour table past the end", patch(good, 32, 64), ~0u},
        {"8 bits with a table over 256 entries", patch(patch(good, 14, 8, 2), 32, 300), ~0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        EXPECT_EQ(D3DXERR_INVALIDDATA, LoadFrame(c.dib, D3DX_DEFAULT, D3DX_DEFAULT, c.size));
        EXPECT_EQ(nullptr, texture);
        EXPECT_TRUE(log->Only({"CreateTexture"}).empty());
    }
    // The same picture with its real size loads.
    ASSERT_EQ(S_OK, LoadFrame(good));
}

TEST_F(D3dxTexture, RefusesBadArgumentsAndPassesOnDeviceRefusals) {
    const std::vector<BYTE> dib = MakeDib(2, 2, 24, false, Gradient);
    auto load = [&](IDirect3DDevice9* d, const void* data, UINT width, void* info, IDirect3DTexture9** out) {
        return D3DXCreateTextureFromFileInMemoryEx(d, data, UINT(dib.size()), width, D3DX_DEFAULT, 1, 0,
                                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_DEFAULT,
                                                   0, info, nullptr, out);
    };
    int info = 0;
    EXPECT_EQ(D3DERR_INVALIDCALL, load(nullptr, dib.data(), D3DX_DEFAULT, nullptr, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, load(device, nullptr, D3DX_DEFAULT, nullptr, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, load(device, dib.data(), D3DX_DEFAULT, &info, &texture));
    EXPECT_EQ(D3DERR_INVALIDCALL, load(device, dib.data(), D3DX_DEFAULT, nullptr, nullptr));
    // Larger than any texture: refused before anything is made.
    EXPECT_EQ(D3DERR_INVALIDCALL, load(device, dib.data(), 1u << 20, nullptr, &texture));
    EXPECT_EQ(nullptr, texture);
    EXPECT_TRUE(log->Only({"CreateTexture"}).empty());
}

}  // namespace
