// The sprite against the recording device: the states it sets and puts
// back, where its quads land, and how it batches them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/text/sprite.h"
#include "tests/text/device_state.h"

namespace {

using platform::recording::CallLog;
using platform::recording::RecordingDevice;
using platform::text::SpriteVertex;
using text_test::RenderState;
using text_test::Snapshot;

// Creates a fresh sprite per test on a recording device tied to log, so every device call the
// sprite makes can be checked afterwards.
class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = text_test::MakeRecordingDevice(log);
        ASSERT_EQ(D3DXCreateSprite(device, &sprite), S_OK);
        ASSERT_NE(sprite, nullptr);
    }
    // The sprite goes first, and only if a test has not released it itself and set it to null; the
    // device is released after it.
    void TearDown() override {
        if (sprite) sprite->Release();
        device->Release();
    }
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in void functions;
    // on failure the caller gets null.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
                  S_OK);
        return texture;
    }
    // Reinterprets the bytes of the last DrawPrimitiveUP as vertices; trailing bytes that do not
    // fill a whole SpriteVertex are dropped by the integer division.
    std::vector<SpriteVertex> LastVertices() const {
        const auto& bytes = device->LastUpVertices();
        std::vector<SpriteVertex> vertices(bytes.size() / sizeof(SpriteVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(SpriteVertex));
        return vertices;
    }
    std::vector<std::string> Draws() const {
        std::vector<std::string> draws;
        // Draws keep their type and primitive count: "DrawPrimitiveUP(4, 2".
        for (std::string call : log->Only({"SetTexture", "DrawPrimitiveUP"})) {
            // rfind at position 0 is a starts-with test; the inner find skips the first ", " and
            // the outer one finds the second, so "DrawPrimitiveUP(4, 2, ..." is cut to
            // "DrawPrimitiveUP(4, 2" and everything after the primitive count falls away.
            if (call.rfind("DrawPrimitiveUP", 0) == 0) call.resize(call.find(", ", call.find(", ") + 2));
            draws.push_back(call);
        }
        return draws;
    }

    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    RecordingDevice* device = nullptr;
    ID3DXSprite* sprite = nullptr;
};

TEST_F(SpriteTest, EndPutsBackEveryStateBeginChanged) {
    // What a scene might leave behind, far from the sprite's own settings.
    IDirect3DTexture9* scene = MakeTexture(8, 8);
    IDirect3DTexture9* glyphs = MakeTexture(16, 16);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    device->SetTexture(0, scene);

    // Runs twice, with and without alpha blending; the second pass snapshots the state the first
    // pass's End put back, so End must restore correctly twice in a row.
    for (DWORD flags : {D3DXSPRITE_ALPHABLEND, DWORD{0}}) {
        SCOPED_TRACE(flags);
        const auto before = Snapshot(device);
        ASSERT_EQ(sprite->Begin(flags), S_OK);

        // The sprite's states are in force while it draws.
        EXPECT_EQ(RenderState(device, D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
        EXPECT_EQ(RenderState(device, D3DRS_LIGHTING), DWORD(FALSE));
        EXPECT_EQ(RenderState(device, D3DRS_CULLMODE), DWORD(D3DCULL_NONE));
        EXPECT_EQ(RenderState(device, D3DRS_ALPHATESTENABLE), DWORD(FALSE));
        // Without D3DXSPRITE_ALPHABLEND, blending is off and the scene's ONE/ZERO factors set
        // above are left alone.
        EXPECT_EQ(RenderState(device, D3DRS_ALPHABLENDENABLE), flags ? DWORD(TRUE) : DWORD(FALSE));
        EXPECT_EQ(RenderState(device, D3DRS_SRCBLEND), flags ? DWORD(D3DBLEND_SRCALPHA) : DWORD(D3DBLEND_ONE));
        EXPECT_EQ(RenderState(device, D3DRS_DESTBLEND), flags ? DWORD(D3DBLEND_INVSRCALPHA) : DWORD(D3DBLEND_ZERO));
        DWORD value = 0;
        device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
        EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
        device->GetSamplerState(0, D3DSAMP_ADDRESSU, &value);
        EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
        device->GetFVF(&value);
        EXPECT_EQ(value, platform::text::kSpriteFvf);

        // Clearing after Begin leaves only the calls made by Draw and End for Draws().
        log->Clear();
        ASSERT_EQ(sprite->Draw(glyphs, nullptr, nullptr, nullptr, 0xFFFFFFFF), S_OK);
        ASSERT_EQ(sprite->End(), S_OK);
        // tex#2 is glyphs and tex#1 the scene's texture, created first: End binds the scene's
        // texture back after the one quad, drawn as two triangles.
        EXPECT_EQ(Draws(), (std::vector<std::string>{"SetTexture(0, tex#2)", "DrawPrimitiveUP(4, 2",
                                                     "SetTexture(0, tex#1)"}));
        EXPECT_EQ(Snapshot(device), before);
    }
    glyphs->Release();
    scene->Release();
}

TEST_F(SpriteTest, DoNotSaveStateLeavesTheSpriteStatesSet) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    IDirect3DTexture9* glyphs = MakeTexture(16, 16);
    // With DONOTSAVESTATE, End leaves the sprite's depth state and its last texture on the device.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE | D3DXSPRITE_ALPHABLEND), S_OK);
    sprite->Draw(glyphs, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    ASSERT_EQ(sprite->End(), S_OK);
    EXPECT_EQ(RenderState(device, D3DRS_ZENABLE), DWORD(D3DZB_FALSE));
    EXPECT_EQ(device->BoundTexture(), glyphs);
    glyphs->Release();
}

TEST_F(SpriteTest, QuadIsTransformedAndPlacedOnPixelCentres) {
    IDirect3DTexture9* texture = MakeTexture(64, 32);
    // Zero-initialised so only the elements set below count; _41.._43 form the translation row in
    // D3DX's row-vector convention.
    D3DXMATRIX transform{};
    transform._11 = 2.0f;  // x doubled
    transform._22 = 1.0f;
    transform._33 = 1.0f;
    transform._44 = 1.0f;
    transform._41 = 100.0f;
    transform._42 = 50.0f;
    transform._43 = 0.25f;  // z translation: ignored
    ASSERT_EQ(sprite->SetTransform(&transform), S_OK);
    // A 16 x 16 texel rectangle at (8, 4) of the 64 x 32 texture.
    const RECT src{8, 4, 24, 20};
    const D3DXVECTOR3 center(4, 2, 0), position(10, 20, 0);

    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    ASSERT_EQ(sprite->Draw(texture, &src, &center, &position, 0x80FF0000), S_OK);
    ASSERT_EQ(sprite->End(), S_OK);

    // Local box (10-4, 20-2) .. +16 x 16, x doubled, moved by (100, 50), and
    // half a pixel up-left so texel centres meet pixel centres.
    struct Corner {
        float x, y, u, v;
    };
    // Worked: position minus center gives (6, 18), plus 16 gives (22, 34); doubling x and adding
    // 100 gives 112 and 144, adding 50 to y gives 68 and 84, then 0.5 comes off each. u is 8/64 =
    // 0.125 and 24/64 = 0.375, v is 4/32 = 0.125 and 20/32 = 0.625.
    const Corner expected[] = {
        {111.5f, 67.5f, 0.125f, 0.125f},
        {143.5f, 67.5f, 0.375f, 0.125f},
        {111.5f, 83.5f, 0.125f, 0.625f},
        {143.5f, 83.5f, 0.375f, 0.625f},
    };
    const auto vertices = LastVertices();
    // The quad arrives as an unindexed triangle list: two triangles, six vertices.
    ASSERT_EQ(vertices.size(), 6u);
    double area = 0;
    for (size_t t = 0; t < 6; t += 3) {
        const auto& a = vertices[t];
        const auto& b = vertices[t + 1];
        const auto& c = vertices[t + 2];
        // Half the absolute cross product is a triangle's area; any three distinct corners give
        // 256, so a repeated corner drops the sum below 32 x 16 = 512.
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    EXPECT_FLOAT_EQ(area, 32.0 * 16.0);  // two triangles that cover the quad
    for (const auto& v : vertices) {
        const bool known = std::any_of(std::begin(expected), std::end(expected), [&](const Corner& c) {
            // Exact float comparison: the expected values are exactly representable, so the
            // sprite's arithmetic must land on them exactly.
            return v.x == c.x && v.y == c.y && v.u == c.u && v.v == c.v;
        });
        EXPECT_TRUE(known) << v.x << ", " << v.y << " uv " << v.u << ", " << v.v;
        // z and rhw stay 0 and 1 whatever the matrix's z row holds.
        EXPECT_EQ(v.z, 0.0f);
        EXPECT_EQ(v.rhw, 1.0f);
        EXPECT_EQ(v.color, 0x80FF0000u);
    }
    texture->Release();
}

TEST_F(SpriteTest, ConsecutiveQuadsOfOneTextureShareADraw) {
    IDirect3DTexture9* a = MakeTexture(8, 8);
    IDirect3DTexture9* b = MakeTexture(8, 8);
    // DONOTSAVESTATE keeps End from adding a restoring SetTexture to the expected sequence.
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_DONOTSAVESTATE), S_OK);
    for (IDirect3DTexture9* t : {a, a, b}) sprite->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    // Worked: type 4 is a triangle list; the two a quads share one draw of 4 triangles and b gets
    // one of 2. The two a quads after the flush start a new queue, so they get their own
    // SetTexture and draw.
    ASSERT_EQ(sprite->Flush(), S_OK);
    for (IDirect3DTexture9* t : {a, a}) sprite->Draw(t, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    ASSERT_EQ(sprite->End(), S_OK);
    // Queue order is kept: a run per texture, the flush splits the queue.
    EXPECT_EQ(Draws(), (std::vector<std::string>{"SetTexture(0, tex#1)", "DrawPrimitiveUP(4, 4",
                                                 "SetTexture(0, tex#2)", "DrawPrimitiveUP(4, 2",
                                                 "SetTexture(0, tex#1)", "DrawPrimitiveUP(4, 4"}));
    a->Release();
    b->Release();
}

TEST_F(SpriteTest, QueuedQuadsKeepTheirTextureAndALostDeviceDropsThem) {
    IDirect3DTexture9* texture = MakeTexture(8, 8);
    ASSERT_EQ(sprite->Begin(0), S_OK);
    sprite->Draw(texture, nullptr, nullptr, nullptr, 0xFFFFFFFF);
    // The test drops its own reference right after queuing.
    texture->Release();
    EXPECT_EQ(device->LiveTextures(), 1);  // the queue holds it

    // OnLostDevice throws the queue away, and with it the texture reference, so End has nothing to
    // draw.
    EXPECT_EQ(sprite->OnLostDevice(), S_OK);
    EXPECT_EQ(sprite->OnResetDevice(), S_OK);
    EXPECT_EQ(device->LiveTextures(), 0);
    EXPECT_EQ(sprite->End(), S_OK);
    EXPECT_TRUE(log->Only({"DrawPrimitiveUP"}).empty());
}

TEST_F(SpriteTest, CallsOutOfOrderFailAndDrawNothing) {
    IDirect3DTexture9* texture = MakeTexture(8, 8);
    // Before Begin, Draw, Flush and End are each refused; a null matrix is refused by both
    // transform calls.
    EXPECT_EQ(sprite->Draw(texture, nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Flush(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->SetTransform(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->GetTransform(nullptr), D3DERR_INVALIDCALL);
    ASSERT_EQ(sprite->Begin(0), S_OK);
    // The second Begin is refused without ending the first, as the S_OK from End below shows.
    EXPECT_EQ(sprite->Begin(0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->Draw(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(sprite->End(), S_OK);
    EXPECT_TRUE(log->Only({"DrawPrimitiveUP"}).empty());

    // A non-null sentinel shows that a failed D3DXCreateSprite writes null to its out pointer.
    ID3DXSprite* none = reinterpret_cast<ID3DXSprite*>(0x1);
    EXPECT_EQ(D3DXCreateSprite(nullptr, &none), D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(D3DXCreateSprite(device, nullptr), D3DERR_INVALIDCALL);
    texture->Release();
}

TEST_F(SpriteTest, ReleasedInsideBeginPutsTheStatesBack) {
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    const auto before = Snapshot(device);
    ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND), S_OK);
    // Releasing mid-batch must undo Begin's changes; sprite is nulled so TearDown does not release
    // it again.
    sprite->Release();
    sprite = nullptr;
    EXPECT_EQ(Snapshot(device), before);
}

}  // namespace
