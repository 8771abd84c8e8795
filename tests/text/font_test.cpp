// The font against the recording device: face choice and sizing, measuring,
// and where its glyphs go (caught by a sprite that records its Draw calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/font.h"
#include "tests/text/device_state.h"

namespace {

using platform::recording::CallLog;
using platform::recording::RecordingDevice;

// Fields not set here stay zero from the value initialisation.
D3DXFONT_DESCA Desc(INT height, UINT weight = FW_SEMIBOLD, const char* face = "") {
    D3DXFONT_DESCA desc{};
    desc.Height = height;
    desc.Weight = weight;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_TT_PRECIS;
    // Copies at most LF_FACESIZE-1 bytes. Because the struct was zeroed, the last byte is still a
    // terminator even when face is longer.
    std::strncpy(desc.FaceName, face, LF_FACESIZE - 1);
    return desc;
}

// A sprite that keeps what it is asked to draw.
class CaptureSprite final : public ID3DXSprite {
public:
    // One recorded Draw call: the atlas page, the texel rectangle on it, the screen position
    // truncated to whole pixels, and the color.
    struct Quad {
        IDirect3DTexture9* texture;
        RECT src;
        LONG x, y;
        D3DCOLOR color;
        // The screen edges of the quad: its position plus the size of its source rectangle.
        LONG Right() const { return x + (src.right - src.left); }
        LONG Bottom() const { return y + (src.bottom - src.top); }
    };
    std::vector<Quad> quads;

    // Reference counts are ignored because each sprite lives on a test's stack, so Release never
    // deletes it.
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    HRESULT Begin(DWORD) override { return S_OK; }
    HRESULT SetTransform(const D3DXMATRIX*) override { return S_OK; }
    HRESULT GetTransform(D3DXMATRIX*) override { return S_OK; }
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center, const D3DXVECTOR3* position,
                 D3DCOLOR color) override {
        // The font must place glyphs by position alone, never through a center point.
        EXPECT_EQ(center, nullptr);
        // Dereferences both src and position, so the font must always pass both.
        quads.push_back({texture, *src, LONG(position->x), LONG(position->y), color});
        return S_OK;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT End() override { return S_OK; }
    HRESULT OnLostDevice() override { return S_OK; }
    HRESULT OnResetDevice() override { return S_OK; }
};

// The atlas texels of a drawn quad's alpha, row by row.
std::vector<BYTE> Coverage(const CaptureSprite::Quad& q) {
    D3DLOCKED_RECT locked{};
    // The locked texels are 4 bytes each, and the alpha is taken from byte 3 of each one.
    EXPECT_EQ(q.texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<BYTE> alpha;
    for (LONG y = q.src.top; y < q.src.bottom; ++y)
        for (LONG x = q.src.left; x < q.src.right; ++x)
            alpha.push_back(static_cast<const BYTE*>(locked.pBits)[y * locked.Pitch + x * 4 + 3]);
    q.texture->UnlockRect(0);
    return alpha;
}

class FontTest : public ::testing::Test {
protected:
    // Each test gets its own log and device, so the call counts start from nothing.
    void SetUp() override { device = text_test::MakeRecordingDevice(log); }
    void TearDown() override {
        // The fonts are released before the texture count is checked, so any atlas that is still
        // alive belongs to a font that did not free it on Release.
        for (ID3DXFont* f : fonts) f->Release();
        EXPECT_EQ(device->LiveTextures(), 0);  // the atlas goes with its font
        device->Release();
    }
    ID3DXFont* MakeFont(const D3DXFONT_DESCA& desc) {
        ID3DXFont* font = nullptr;
        // Goes through the public D3DX entry point. A failed creation is reported but is not added
        // to fonts.
        EXPECT_EQ(D3DXCreateFontIndirectA(device, &desc, &font), S_OK);
        if (font != nullptr) fonts.push_back(font);
        return font;
    }
    // Measures from a non-zero origin (5, 7) to check that DT_CALCRECT keeps left and top and
    // grows only right and bottom. It also checks that the return value equals the height. The
    // rectangle is then moved back to the origin, so right is the width and bottom is the height.
    static RECT Measure(ID3DXFont* font, const char* text, DWORD format = 0, INT count = -1) {
        RECT rect{5, 7, 5, 7};
        const INT height = font->DrawTextA(nullptr, text, count, &rect, format | DT_CALCRECT, 0xFF000000);
        EXPECT_EQ(rect.left, 5);
        EXPECT_EQ(rect.top, 7);
        EXPECT_EQ(height, rect.bottom - rect.top);
        return RECT{0, 0, rect.right - 5, rect.bottom - 7};
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingDevice* device = nullptr;
    std::vector<ID3DXFont*> fonts;
};

TEST_F(FontTest, OneMoreDigitMeasuresOneDigitWider) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    const LONG digit = Measure(font, "0").right;
    EXPECT_GT(digit, 3);
    // One more '0' must add exactly the width of a lone '0'. This holds only if no spacing between
    // the digits differs from the advance of a single digit.
    EXPECT_EQ(Measure(font, "FPS: 00").right - Measure(font, "FPS: 0").right, digit);
    // Measuring must not issue any draw call.
    EXPECT_TRUE(log->Only({"DrawPrimitiveUP"}).empty());  // measuring draws nothing
}

TEST_F(FontTest, MeasuresLinesOfCellHeight) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    // The height of one line; every multi-line case below is checked against a multiple of it.
    const LONG line = Measure(font, "FPS: 0").bottom;
    EXPECT_NEAR(line, 16, 2);
    const LONG abc = Measure(font, "abc").right;

    struct Case {
        const char* text;
        DWORD format;
        INT count;
        LONG lines;
        LONG width;
    };
    // Widths of -1 mean only the line count is checked, as for the carriage-return cases.
    const Case cases[] = {
        {"abc\ndef", 0, -1, 2, std::max(abc, Measure(font, "def").right)},
        {"abc\r\ndef", 0, -1, 2, -1},
        {"abc\rdef", 0, -1, 2, -1},
        {"abc\n", 0, -1, 2, abc},
        {"abc\ndef", DT_SINGLELINE, -1, 1, Measure(font, "abcdef").right},
        {"abc\ndef", 0, 3, 1, abc},  // count stops before the line feed
        {"abc\0def", 0, 7, 1, abc},  // and a zero byte ends the text
        {"", 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RECT r = Measure(font, c.text, c.format, c.count);
        // A line feed at the end still starts a second, empty line, and empty text has zero
        // height.
        EXPECT_EQ(r.bottom, c.lines * line);
        if (c.width >= 0) {
            EXPECT_EQ(r.right, c.width);
        }
    }
}

TEST_F(FontTest, HeightFollowsWindowsSemantics) {
    struct Case {
        INT height;
        LONG lowest, highest;  // line height in pixels
    };
    // A positive height is the cell height and a negative one is the character height, so the cell
    // comes out taller. INT_MIN checks that an extreme size is limited rather than crashing.
    const Case cases[] = {
        {16, 16, 16},    // cell height
        {32, 32, 32},
        {0, 11, 13},     // a default of about 12
        {-16, 17, 22},   // character height: the cell is taller
        {INT_MIN, 1000, 2000},  // absurd sizes are limited, not a crash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ID3DXFont* font = MakeFont(Desc(c.height, FW_NORMAL));
        ASSERT_NE(font, nullptr);
        // "Hg" is measured, but the bottom is the line height of the font, not of the ink in those
        // two characters.
        const LONG line = Measure(font, "Hg").bottom;
        EXPECT_GE(line, c.lowest);
        EXPECT_LE(line, c.highest);
    }
}

TEST_F(FontTest, HeavierAndWiderDescriptionsGiveWiderText) {
    const char* text = "Hello World";
    const LONG regular = Measure(MakeFont(Desc(16, FW_NORMAL)), text).right;
    EXPECT_GT(Measure(MakeFont(Desc(16, FW_SEMIBOLD)), text).right, regular);
    D3DXFONT_DESCA wide = Desc(16, FW_NORMAL);
    // Each description differs from the regular one by a single field, so any extra width comes
    // from that field.
    wide.Width = 20;
    EXPECT_GT(Measure(MakeFont(wide), text).right, regular);
    D3DXFONT_DESCA italic = Desc(16, FW_NORMAL);
    italic.Italic = TRUE;
    // Italic is only required to measure something; it is not compared with the regular width.
    EXPECT_GT(Measure(MakeFont(italic), text).right, 0);
}

TEST_F(FontTest, MissingFaceFallsBackAndDescIsKept) {
    const D3DXFONT_DESCA desc = Desc(16, FW_BOLD, "No Such Face Anywhere");
    ID3DXFont* font = MakeFont(desc);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(Measure(font, "abc").right, 0);
    D3DXFONT_DESCA got{};
    ASSERT_EQ(font->GetDescA(&got), S_OK);
    EXPECT_EQ(got.Height, 16);
    EXPECT_EQ(got.Weight, FW_BOLD);
    // The description is returned as it was given, with the requested face name, even though
    // another face was used for drawing.
    EXPECT_STREQ(got.FaceName, "No Such Face Anywhere");
    EXPECT_EQ(font->GetDescA(nullptr), D3DERR_INVALIDCALL);
}

TEST_F(FontTest, NoFaceAtAllFailsCreation) {
    // A freshly created Fontconfig configuration holds no fonts, so no face can match at all.
    FcConfig* empty = FcConfigCreate();
    const D3DXFONT_DESCA desc = Desc(16);
    // Starts from a non-null output so the test can see that a failed creation clears it.
    ID3DXFont* font = reinterpret_cast<ID3DXFont*>(0x1);
    EXPECT_TRUE(FAILED(platform::text::CreateFont(device, &desc, empty, &font)));
    EXPECT_EQ(font, nullptr);
    FcConfigDestroy(empty);

    font = reinterpret_cast<ID3DXFont*>(0x1);
    EXPECT_TRUE(FAILED(D3DXCreateFontIndirectA(device, nullptr, &font)));
    EXPECT_EQ(font, nullptr);
    // A null device or a null output pointer must also fail.
    EXPECT_TRUE(FAILED(D3DXCreateFontIndirectA(nullptr, &desc, &font)));
    EXPECT_TRUE(FAILED(D3DXCreateFontIndirectA(device, &desc, nullptr)));
}

TEST_F(FontTest, DrawsEachVisibleCharacterInsideItsMeasuredBox) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    const RECT box = Measure(font, "FPS: 0");
    CaptureSprite sprite;
    // Drawing without a rectangle returns the same height that measuring reported.
    EXPECT_EQ(font->DrawTextA(&sprite, "FPS: 0", -1, nullptr, 0, 0xFF00FF00), box.bottom);
    // Six characters give five quads, because the space produces no quad.
    ASSERT_EQ(sprite.quads.size(), 5u);  // the space has nothing to draw
    LONG previousX = std::numeric_limits<LONG>::min();
    for (const auto& q : sprite.quads) {
        EXPECT_EQ(q.color, 0xFF00FF00u);
        // Glyphs go strictly left to right.
        EXPECT_GT(q.x, previousX);
        previousX = q.x;
        EXPECT_GE(q.x, 0);
        EXPECT_GE(q.y, 0);
        // A glyph may reach one pixel past the measured width, but no further.
        EXPECT_LE(q.Right(), box.right + 1);
        EXPECT_LE(q.Bottom(), box.bottom);
        const auto alpha = Coverage(q);
        // Each glyph has at least one fully opaque texel, so its picture really is in the atlas.
        EXPECT_EQ(*std::max_element(alpha.begin(), alpha.end()), 255);
    }
}

TEST_F(FontTest, AlignsInTheRectOrStartsAtTheOrigin) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    const RECT box = Measure(font, "Abc");
    const LONG w = box.right, h = box.bottom;
    // The area is 200 wide and 60 tall, with its corner at (100, 200).
    RECT area{100, 200, 300, 260};
    CaptureSprite reference;
    // The reference is the default top-left placement. DT_NOCLIP keeps clipping from changing any
    // quad.
    font->DrawTextA(&reference, "Abc", -1, &area, DT_NOCLIP, 0xFFFFFFFF);
    ASSERT_EQ(reference.quads.size(), 3u);

    struct Case {
        bool withRect;
        DWORD format;
        LONG dx, dy;  // shift from the top-left placement in area
    };
    // For example, if w is 40, DT_RIGHT shifts each glyph by 160 and DT_CENTER by (200-40)/2 = 80.
    const Case cases[] = {
        {true, DT_RIGHT, 200 - w, 0},
        {true, DT_CENTER, (200 - w) / 2, 0},
        {true, DT_BOTTOM, 0, 60 - h},
        {true, DT_VCENTER | DT_CENTER, (200 - w) / 2, (60 - h) / 2},
        // Without a rect a single line starts at the origin whatever the
        // alignment: the caller has already moved it to its point.
        {false, DT_LEFT, -100, -200},
        {false, DT_RIGHT, -100, -200},
        {false, DT_CENTER | DT_VCENTER, -100, -200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        CaptureSprite sprite;
        font->DrawTextA(&sprite, "Abc", -1, c.withRect ? &area : nullptr, c.format | DT_NOCLIP, 0xFFFFFFFF);
        ASSERT_EQ(sprite.quads.size(), reference.quads.size());
        for (size_t i = 0; i < sprite.quads.size(); ++i) {
            // Every glyph must move by the same shift, so the line keeps its shape.
            EXPECT_EQ(sprite.quads[i].x - reference.quads[i].x, c.dx);
            EXPECT_EQ(sprite.quads[i].y - reference.quads[i].y, c.dy);
        }
    }
}

TEST_F(FontTest, GlyphsAreCutToTheRectUnlessNoClip) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    const RECT box = Measure(font, "WWWW");
    // The rectangle is half the text's height and half its width plus one, so the text overflows
    // it in both directions.
    const RECT narrow{10, 10, 10 + box.right / 2 + 1, 10 + box.bottom / 2};

    CaptureSprite clipped;
    // The const_cast is needed only because DrawTextA takes a non-const RECT.
    font->DrawTextA(&clipped, "WWWW", -1, const_cast<RECT*>(&narrow), DT_LEFT, 0xFFFFFFFF);
    ASSERT_FALSE(clipped.quads.empty());
    for (const auto& q : clipped.quads) {
        EXPECT_GE(q.x, narrow.left);
        EXPECT_GE(q.y, narrow.top);
        EXPECT_LE(q.Right(), narrow.right);
        EXPECT_LE(q.Bottom(), narrow.bottom);
    }
    // The last quad ends exactly at the right edge, which shows it was trimmed rather than
    // dropped.
    EXPECT_EQ(clipped.quads.back().Right(), narrow.right);  // a glyph is cut at the edge

    CaptureSprite free;
    font->DrawTextA(&free, "WWWW", -1, const_cast<RECT*>(&narrow), DT_NOCLIP, 0xFFFFFFFF);
    EXPECT_EQ(free.quads.size(), 4u);
    // With DT_NOCLIP all four glyphs are drawn and the last one runs past the edge.
    EXPECT_GT(free.quads.back().Right(), narrow.right);
}

TEST_F(FontTest, Windows1252BytesDrawTheirOwnGlyphs) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    // 0x9D has no character in the code page: the face's missing-glyph box.
    CaptureSprite missing, euro, umlaut, plainU;
    // Each string is a single Windows-1252 byte.
    font->DrawTextA(&missing, "\x9D", -1, nullptr, 0, 0xFFFFFFFF);
    font->DrawTextA(&euro, "\x80", -1, nullptr, 0, 0xFFFFFFFF);
    font->DrawTextA(&umlaut, "\xFC", -1, nullptr, 0, 0xFFFFFFFF);
    font->DrawTextA(&plainU, "u", -1, nullptr, 0, 0xFFFFFFFF);
    ASSERT_EQ(missing.quads.size(), 1u);
    ASSERT_EQ(euro.quads.size(), 1u);
    ASSERT_EQ(umlaut.quads.size(), 1u);
    ASSERT_EQ(plainU.quads.size(), 1u);
    // The euro sign and ü must have glyphs of their own, not the missing-glyph box.
    EXPECT_NE(Coverage(euro.quads[0]), Coverage(missing.quads[0]));
    EXPECT_NE(Coverage(umlaut.quads[0]), Coverage(missing.quads[0]));
    // A smaller y is higher on the screen.
    EXPECT_LT(umlaut.quads[0].y, plainU.quads[0].y);  // the dots reach above the u
}

TEST_F(FontTest, AtlasAddsPagesWithoutOverlappingGlyphs) {
    // At a height of 120 pixels, the 26 capital letters are expected to fill more than one atlas
    // page.
    ID3DXFont* font = MakeFont(Desc(120, FW_NORMAL));
    ASSERT_NE(font, nullptr);
    std::string text;
    for (char c = 'A'; c <= 'Z'; ++c) text += c;
    CaptureSprite sprite;
    font->DrawTextA(&sprite, text.c_str(), -1, nullptr, 0, 0xFFFFFFFF);
    ASSERT_EQ(sprite.quads.size(), 26u);

    std::vector<IDirect3DTexture9*> pages;
    // Distinct pages are collected by texture pointer.
    for (const auto& q : sprite.quads)
        if (std::find(pages.begin(), pages.end(), q.texture) == pages.end()) pages.push_back(q.texture);
    EXPECT_GT(pages.size(), 1u);
    for (size_t i = 0; i < sprite.quads.size(); ++i) {
        const auto& a = sprite.quads[i];
        D3DSURFACE_DESC desc{};
        a.texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
        EXPECT_GE(a.src.left, 0);
        EXPECT_GE(a.src.top, 0);
        EXPECT_LE(a.src.right, LONG(desc.Width));
        EXPECT_LE(a.src.bottom, LONG(desc.Height));
        for (size_t j = i + 1; j < sprite.quads.size(); ++j) {
            const auto& b = sprite.quads[j];
            // Two quads overlap only on the same page, and only where their rectangles intersect
            // with the right and bottom edges excluded.
            const bool overlap = a.texture == b.texture && a.src.left < b.src.right && b.src.left < a.src.right &&
                                 a.src.top < b.src.bottom && b.src.top < a.src.bottom;
            EXPECT_FALSE(overlap) << i << " and " << j;
        }
    }
}

TEST_F(FontTest, WithoutASpriteTheFontDrawsThroughItsOwnAndRestoresStates) {
    ID3DXFont* font = MakeFont(Desc(16));
    ASSERT_NE(font, nullptr);
    // Non-default states make sure the font restores the caller's own values, not the device
    // defaults.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    const auto before = text_test::Snapshot(device);
    // The second round draws after OnLostDevice and OnResetDevice and must give the same calls and
    // states as the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        log->Clear();
        RECT rect{0, 0, 200, 50};
        EXPECT_GT(font->DrawTextA(nullptr, "Hi", -1, &rect, 0, 0xFFFFFFFF), 0);
        // Both glyphs of "Hi" must go out in a single DrawPrimitiveUP.
        EXPECT_EQ(log->Only({"DrawPrimitiveUP"}).size(), 1u);
        // The snapshot compares render states, stage 0 and sampler 0 states, the FVF and the stage
        // 0 texture.
        EXPECT_EQ(text_test::Snapshot(device), before);
        // A reset in between changes nothing for the font.
        EXPECT_EQ(font->OnLostDevice(), S_OK);
        EXPECT_EQ(font->OnResetDevice(), S_OK);
    }
    // Null text returns a height of zero.
    EXPECT_EQ(font->DrawTextA(nullptr, nullptr, -1, nullptr, 0, 0xFFFFFFFF), 0);
}

}  // namespace
