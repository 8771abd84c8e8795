// AddTextureFromFile: PNG, BMP and JPEG pictures, written here by SDL and
// SDL_image's own writers (libpng, libjpeg), read back into textures the
// right way up with their colours and alpha; and every file that is no
// picture refused with its reason and nothing left behind.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Quadrants of a 16 x 16 picture, top left, top right, bottom left, bottom
// right; the top left one half transparent.
constexpr std::uint32_t kQuadrants[4] = {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

class TextureFileTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        char pattern[] = "/tmp/cube-texture-file-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::remove_all(dir);
        EngineTest::TearDown();
    }

    // An ARGB picture of width x height in the four quadrant colours.
    static SDL_Surface* Picture(int width, int height) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                static_cast<std::uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] =
                    kQuadrants[(y >= height / 2) * 2 + (x >= width / 2)];
        return s;
    }

    static std::uint32_t Texel(const Texture& t, int x, int y) {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
        std::uint32_t texel = 0;
        std::memcpy(&texel, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        t.texture->UnlockRect(0);
        return texel;
    }

    fs::path dir;
};

bool Near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

TEST_F(TextureFileTest, PicturesBecomeLitTexturesTheRightWayUp) {
    OpenTheDisplay();
    SDL_Surface* picture = Picture(16, 16);
    ASSERT_EQ(IMG_SavePNG(picture, (dir / "p.png").c_str()), 0) << IMG_GetError();
    ASSERT_EQ(SDL_SaveBMP(picture, (dir / "p.bmp").c_str()), 0) << SDL_GetError();
    ASSERT_EQ(IMG_SaveJPG(picture, (dir / "p.jpg").c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(picture);

    struct Case {
        const char* file;
        int tolerance;    // per channel: JPEG is lossy
        bool keepsAlpha;  // JPEG has none: opaque
    };
    for (const Case& c : {Case{"p.png", 0, true}, Case{"p.bmp", 0, true}, Case{"p.jpg", 12, false}}) {
        const ObjectHandle handle = AddTextureFromFile((dir / c.file).c_str());
        ASSERT_NE(handle, 0u) << c.file << ": " << GetTextureErrorText();
        EXPECT_STREQ(GetTextureErrorText(), "");
        const Texture& t = *reinterpret_cast<const Texture*>(handle);
        EXPECT_EQ(t.width, 16);
        EXPECT_EQ(t.height, 16);
        EXPECT_EQ(t.format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(t.texture->GetLevelCount(), 5u) << c.file;  // mipmaps down to 1 x 1
        const int corner[4][2] = {{4, 4}, {12, 4}, {4, 12}, {12, 12}};
        for (int q = 0; q < 4; ++q) {
            const std::uint32_t expected = c.keepsAlpha ? kQuadrants[q] : (kQuadrants[q] | 0xFF000000u);
            const std::uint32_t texel = Texel(t, corner[q][0], corner[q][1]);
            EXPECT_TRUE(Near(texel, expected, c.tolerance))
                << c.file << " quadrant " << q << ": " << std::hex << texel << " for " << expected;
        }
        // Shaded by the lights, not shining by itself as a video texture does.
        EXPECT_EQ(t.material.Emissive.r, 0.0f);
        EXPECT_EQ(t.material.Diffuse.r, 1.0f);
        EXPECT_EQ(t.material.Ambient.r, 1.0f);
    }
}

TEST_F(TextureFileTest, AFileThatIsNoPictureIsRefusedWithItsReason) {
    OpenTheDisplay();
    std::ofstream(dir / "empty.png").close();
    std::ofstream(dir / "text.png") << "not a picture at all, only words";
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.png");
    SDL_Surface* wide = Picture(16385, 1);
    ASSERT_EQ(IMG_SavePNG(wide, (dir / "wide.png").c_str()), 0);
    SDL_FreeSurface(wide);
    const ObjectHandle kept = AddTexture(4, 4);

    const std::pair<const char*, const char*> cases[] = {
        {"missing.png", "No such file"}, {"empty.png", "empty"},          {"text.png", "not a picture"},
        {"fifo.png", "FIFO"},            {"folder.png", "directory"},     {"wide.png", "16384"},
    };
    for (const auto& [file, reason] : cases) {
        EngineState.LastStatus = StatusOk;
        EXPECT_EQ(AddTextureFromFile((dir / file).c_str()), 0u) << file;
        EXPECT_NE(std::string(GetTextureErrorText()).find(reason), std::string::npos)
            << file << ": " << GetTextureErrorText();
        EXPECT_EQ(EngineState.LastStatus, StatusTextureRefused) << file;
        EXPECT_EQ(EngineState.TextureList->Count(), 1) << file;
    }
    EXPECT_EQ(EngineState.TextureList->Current(), reinterpret_cast<Texture*>(kept));
}

}  // namespace
}  // namespace enginetest
