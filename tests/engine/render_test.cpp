#include <algorithm>

#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using platform::recording::Format;
using platform::recording::RecordingFont;
using platform::recording::RecordingSprite;

class RenderTest : public EngineTest {
protected:
    // The demo's scene with its texture bound, on recording stand-ins for
    // the default Font's objects.
    void BuildScene() {
        OpenTheDisplay();
        UseRecordingFont(*EngineState.FontList->Current(), "font1", "sprite1");
        AddCamera();
        AddLight(1);
        cube = AddCubeMesh();
        SetObjectPosition(cube, 0, 0, 3);
        texture = AddTexture(0, 0);
        SetMeshTexture(cube, texture);
        // Clearing last drops the calls made while setting up the display, light, mesh and
        // texture, so a test's log starts at its own frame.
        log->Clear();
    }

    // Releases whatever objects the Font already holds before putting in new recording ones, so
    // calling it again on the same Font, as the alignment cases do once per case, replaces the
    // pair rather than stacking them. charWidth sets how wide each character measures: five
    // characters at 6 measure 30.
    void UseRecordingFont(Font& font, const char* fontName, const char* spriteName, int charWidth = 7) {
        if (font.font) font.font->Release();
        if (font.sprite) font.sprite->Release();
        font.font = new RecordingFont(log, fontName, charWidth);
        font.sprite = new RecordingSprite(log, spriteName);
    }

    // Appends a second Font made of recording stand-ins.
    Font& AddRecordingFont(const char* fontName, const char* spriteName) {
        ObjectList<Font>& fonts = *EngineState.FontList;
        // Inserting moves the cursor onto the new record, so the old cursor index is saved here
        // and sought back afterwards; the first Font thus stays current, which QueueText with
        // handle 0 relies on.
        const int keep = fonts.CursorIndex();
        // Seeking the last index makes the insert an append.
        fonts.SeekIndex(fonts.Count() - 1);
        Font& font = *fonts.InsertAfterCursor();
        fonts.SeekIndex(keep);
        UseRecordingFont(font, fontName, spriteName);
        return font;
    }

    // Handles of the cube mesh and its texture, zero until BuildScene sets them; tests cast them
    // back to Mesh and Texture pointers.
    ObjectHandle cube = 0, texture = 0;
};

// Nine state calls that close each scene's mesh pass: they come after the last draw and before the
// text sprites and EndScene, even in a frame with nothing to draw.
const std::vector<std::string> kBracket = {
    "SetSamplerState(0, 1, 1)", "SetSamplerState(0, 2, 1)", "SetRenderState(7, 0)",
    "SetRenderState(14, 0)",    "SetRenderState(137, 0)",   "SetRenderState(141, 1)",
    "SetRenderState(7, 1)",     "SetRenderState(14, 1)",    "SetRenderState(137, 1)",
};

TEST_F(RenderTest, TheTexturedCubeIsDrawnWithItsLayersTextureAndMaterial) {
    BuildScene();
    const Mesh* mesh = reinterpret_cast<const Mesh*>(cube);
    const Texture* t = reinterpret_cast<const Texture*>(texture);
    EXPECT_EQ(RenderFrame(), 0);
    std::vector<std::string> pass =
        log->Only({"Clear", "BeginScene", "SetRenderState", "SetSamplerState", "SetTransform", "SetTexture",
                   "SetMaterial", "DrawIndexedPrimitive", "EndScene"});
    // ASSERT stops the test if fewer than two calls were logged, so the indexing below never reads
    // past the end.
    ASSERT_GE(pass.size(), 2u);
    EXPECT_EQ(pass[0], "Clear(0, null, 3, 0x00000000, 1, 0)");
    EXPECT_EQ(pass[1], "BeginScene()");
    // After Clear and BeginScene come the mesh's world matrix, state 29 set to 0 (1 for an
    // untextured mesh), the texture on stage 0 with the texture's material rather than the mesh's,
    // and one draw of the cube's 24 vertices as 12 primitives.
    std::vector<std::string> expected = {
        "SetRenderState(141, 1)",
        "SetTransform(256, " + Format(mesh->world) + ")",
        "SetRenderState(29, 0)",
        "SetTexture(0, " + Device().NameOf(t->texture) + ")",
        "SetMaterial(" + Format(t->material) + ")",
        "DrawIndexedPrimitive(4, 0, 0, 24, 0, 12)",
    };
    expected.insert(expected.end(), kBracket.begin(), kBracket.end());
    expected.push_back("EndScene()");
    EXPECT_EQ(std::vector<std::string>(pass.begin() + 2, pass.end()), expected);
}

TEST_F(RenderTest, AnUntexturedMeshUsesItsOwnMaterialAndDepth) {
    BuildScene();
    // Binding handle 0 leaves the layer with no texture, so the draw falls back to a null texture
    // and the mesh's own material.
    SetMeshTexture(cube, 0);
    Mesh* mesh = reinterpret_cast<Mesh*>(cube);
    mesh->material.Power = -0.0f;  // any non-zero bit pattern turns specular on
    RenderFrame();
    const std::vector<std::string> pass = log->Only({"SetRenderState", "SetTexture", "SetMaterial"});
    ASSERT_GE(pass.size(), 5u);
    // Only the first five filtered calls are compared: state 29 goes to 1, stage 0 is unbound,
    // mesh->material is used, and state 7 is set to 1 before the draw.
    EXPECT_EQ(std::vector<std::string>(pass.begin(), pass.begin() + 5),
              (std::vector<std::string>{"SetRenderState(141, 1)", "SetRenderState(29, 1)", "SetTexture(0, null)",
                                        "SetMaterial(" + Format(mesh->material) + ")", "SetRenderState(7, 1)"}));
}

TEST_F(RenderTest, ThreeTexturedLayersDrawThreeSubsetsInOrder) {
    BuildScene();
    const ObjectHandle b = AddTexture(2, 2), c = AddTexture(2, 2);
    SetMeshLayerTexture(cube, b, 1);
    SetMeshLayerTexture(cube, c, 2);
    // The two extra textures were made after BuildScene's clear, so the log is cleared again to
    // keep their creation out of the frame's calls.
    log->Clear();
    RenderFrame();
    std::vector<std::string> textures = log->Only({"SetTexture"});
    // resize keeps the first three SetTexture calls, one per layer in layer order; if fewer were
    // logged it pads with empty strings, so the comparison fails instead of reading past the end.
    textures.resize(3);
    EXPECT_EQ(textures, (std::vector<std::string>{
                            "SetTexture(0, " + Device().NameOf(reinterpret_cast<Texture*>(texture)->texture) + ")",
                            "SetTexture(0, " + Device().NameOf(reinterpret_cast<Texture*>(b)->texture) + ")",
                            "SetTexture(0, " + Device().NameOf(reinterpret_cast<Texture*>(c)->texture) + ")"}));
    // The box has all its faces in subset 0; the other subsets draw nothing.
    EXPECT_EQ(log->Only({"DrawIndexedPrimitive"}).size(), 1u);
}

TEST_F(RenderTest, ALostDeviceGetsNoCallAtAll) {
    BuildScene();
    QueueText(10, 10, "FPS: 0");  // queued before the loss, never drawn while lost
    log->Clear();
    // Setting the flag directly, without a failing Present, puts the engine into the lost state
    // that RenderFrame and QueueText check before touching the device.
    EngineState.DeviceLost = D3DERR_DEVICELOST;
    EXPECT_EQ(RenderFrame(), 0);
    // While the device is lost, QueueText also refuses text and returns 0.
    EXPECT_EQ(QueueText(10, 10, "x", 0, 0xFFFFFFFF, 0, 0), 0);
    // The streamed first call is only evaluated when the expectation fails, that is when calls is
    // not empty.
    EXPECT_TRUE(log->calls.empty()) << log->calls.front();
}

TEST_F(RenderTest, AnEmptyFrameStillClearsBracketsAndEnds) {
    OpenTheDisplay();
    UseRecordingFont(*EngineState.FontList->Current(), "font1", "sprite1");
    // With no camera, light or mesh the frame is only the clear, BeginScene, the bracket states,
    // the sprite pair of the one Font that has objects, and EndScene.
    RenderFrame();
    std::vector<std::string> expected = {"Clear(0, null, 3, 0x00000000, 1, 0)", "BeginScene()"};
    expected.insert(expected.end(), kBracket.begin(), kBracket.end());
    expected.insert(expected.end(), {"sprite1.Begin(16)", "sprite1.End()", "EndScene()"});
    EXPECT_EQ(log->calls, expected);
    DWORD value = 0;
    // Read back from the device after the frame, all four named states hold 1.
    for (D3DRENDERSTATETYPE state : {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_LIGHTING, D3DRS_COLORVERTEX}) {
        Device().GetRenderState(state, &value);
        EXPECT_EQ(value, 1u) << state;
    }
}

TEST_F(RenderTest, TextIsAlignedAroundTheGivenPoint) {
    BuildScene();
    struct Case {
        const char* text;
        int charWidth;
        float scale;
        int alignment, x;
        int expectedX, expectedPivot, expectedFormat;
    };
    // Right alignment (1): five characters at width 6 measure 30, doubled by TextScaleX to 60, so
    // x = 100 - 60 = 40, the pivot sits 60 to the right and the format is 2. Centred (2): one
    // character of 7 halves to 3.5, so x = 10 - 3.5 = 6.5 is stored as 6 and the pivot 3.5 as 4.
    // Alignments 0, 3 and -1 keep x as given, with pivot 0 and format 0.
    const Case cases[] = {
        {"abcde", 6, 2.0f, 1, 100, 40, 60, 2},  // right: width 30 at scale 2
        {"a", 7, 1.0f, 2, 10, 6, 4, 1},         // centred: 6.5 and 3.5 go to even
        {"abc", 7, 1.0f, 0, 10, 10, 0, 0},
        {"abc", 7, 1.0f, 3, 10, 10, 0, 0},
        {"abc", 7, 1.0f, -1, 10, 10, 0, 0},
    };
    Font& font = *EngineState.FontList->Current();
    for (const Case& c : cases) {
        // The Font's objects are made again for each case, so each case measures with its own
        // character width.
        UseRecordingFont(font, "font1", "sprite1", c.charWidth);
        EngineState.TextScaleX = c.scale;
        ASSERT_EQ(QueueText(c.x, 20, c.text, 0, 0xFF00FF00u, c.alignment, 90.0f), 1) << c.text;
        const TextItem& item = *EngineState.TextItemList->Current();
        EXPECT_EQ(item.x, c.expectedX) << c.text << " " << c.alignment;
        EXPECT_EQ(item.pivotX, c.expectedPivot) << c.text << " " << c.alignment;
        EXPECT_EQ(item.drawFormat, c.expectedFormat) << c.text;
        EXPECT_EQ(item.y, 20);
        // The angle is stored in radians, converted at 0.017453 per degree.
        EXPECT_FLOAT_EQ(item.angle, float(90.0 * 0.017453));
        EXPECT_EQ(item.font, HandleOf(&font));
    }
    // Empty text queues nothing and returns 0; the list still holds five items, one per case.
    EXPECT_EQ(QueueText(0, 0, "", 0, 0, 0, 0), 0);
    EXPECT_EQ(EngineState.TextItemList->Count(), 5);
}

TEST_F(RenderTest, TextsAreDrawnFontByFontInQueueOrderAndRemoved) {
    BuildScene();
    Font& first = *EngineState.FontList->Current();
    Font& second = AddRecordingFont("font2", "sprite2");
    const ObjectHandle f1 = HandleOf(&first), f2 = HandleOf(&second);
    // Texts go to the second, first and second Font, then to the current one with no handle, to
    // show that drawing groups texts by Font rather than by queue order.
    QueueText(1, 1, "a", f2, 0xFFFFFFFF, 0, 0);
    QueueText(2, 2, "b", f1, 0xFFFFFFFF, 0, 0);
    QueueText(3, 3, "c", f2, 0xFFFFFFFF, 0, 0);
    QueueText(4, 4, "d");  // the current Font: the first
    log->Clear();
    RenderFrame();
    // Each Font's texts are drawn between its own sprite's Begin and End, with Fonts taken in list
    // order and texts within a Font in queue order.
    EXPECT_EQ(log->Only({"font1.DrawTextA", "font2.DrawTextA", "sprite1.Begin", "sprite1.End", "sprite2.Begin",
                         "sprite2.End"}),
              (std::vector<std::string>{
                  "sprite1.Begin(16)", "font1.DrawTextA(sprite1, \"b\", -1, 0, 0xFFFFFFFF)",
                  "font1.DrawTextA(sprite1, \"d\", -1, 0, 0xFFFFFFFF)", "sprite1.End()", "sprite2.Begin(16)",
                  "font2.DrawTextA(sprite2, \"a\", -1, 0, 0xFFFFFFFF)",
                  "font2.DrawTextA(sprite2, \"c\", -1, 0, 0xFFFFFFFF)", "sprite2.End()"}));
    // Drawing removes every queued item, so the next frame draws no text.
    EXPECT_EQ(EngineState.TextItemList->Count(), 0);
    EXPECT_EQ(EngineState.FontList->CursorIndex(), 0);  // the first Font is current again
    log->Clear();
    RenderFrame();
    EXPECT_TRUE(log->Only({"font1.DrawTextA", "font2.DrawTextA"}).empty());
}

TEST_F(RenderTest, TheFontCursorAfterQueueing) {
    BuildScene();
    Font& second = AddRecordingFont("font2", "sprite2");
    ObjectList<Font>& fonts = *EngineState.FontList;
    // SeekIndex(1) makes the second Font current before queueing with no handle.
    fonts.SeekIndex(1);
    QueueText(0, 0, "x");  // the current Font (the second), then the first is current
    EXPECT_EQ(EngineState.TextItemList->Current()->font, HandleOf(&second));
    EXPECT_EQ(fonts.CursorIndex(), 0);
    // Rewind leaves the cursor unset, at index -1, and a queue with a handle must put it back
    // exactly there.
    fonts.Rewind();
    QueueText(0, 0, "x", HandleOf(&second), 0, 0, 0);  // with a handle: back where it was
    EXPECT_EQ(fonts.CursorIndex(), -1);
    fonts.SeekIndex(0);
    // The cursor still returns to index 0, where it was before the call.
    QueueText(0, 0, "x", 12345, 0, 0, 0);  // no such Font: the last measures and draws
    EXPECT_EQ(EngineState.TextItemList->Current()->font, HandleOf(&second));
    EXPECT_EQ(fonts.CursorIndex(), 0);
    fonts.SeekIndex(0);
    log->Clear();
    EXPECT_EQ(QueueText(0, 0, ""), 0);  // empty: nothing, cursor kept
    EXPECT_EQ(fonts.CursorIndex(), 0);
}

TEST_F(RenderTest, TheTextTransformScalesTurnsAboutThePivotAndMoves) {
    BuildScene();
    UseRecordingFont(*EngineState.FontList->Current(), "font1", "sprite1", 6);
    EngineState.TextScaleX = 2.0f;
    EngineState.TextDepth = 0.25f;
    QueueText(100, 50, "abcde", 0, 0xFFFFFFFF, 1, 0.0f);
    log->Clear();
    RenderFrame();
    // Five characters at width 6 are 30 wide, and 60 at TextScaleX 2, so right alignment at x 100
    // puts the text at 40. With angle 0 the transform is a scale of 2 on x only, a move to (40,
    // 50) and a depth of 0.25 in _43.
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = 2.0f;
    m._41 = 40.0f;
    m._42 = 50.0f;
    m._43 = 0.25f;
    // Exactly one sprite transform is logged, for the one queued text.
    EXPECT_EQ(log->Only({"sprite1.SetTransform"}),
              (std::vector<std::string>{"sprite1.SetTransform(" + Format(m) + ")"}));
}

TEST_F(RenderTest, RecoveryPutsBackWhatAResetDiscards) {
    BuildScene();
    Font& second = AddRecordingFont("font2", "sprite2");
    (void)second;
    // A second light, turned so its light data differs from the first, is what recovery must send
    // back under index 2.
    const ObjectHandle turned = AddLight(1);
    EngineState.FrameSeconds = 0.5f;
    TurnObject(turned, 1.0f, 2.0f, 0.0f);
    const Light* light1 = EngineState.LightList->SeekIndex(0);
    const Light* light2 = reinterpret_cast<const Light*>(turned);
    const Camera* camera = EngineState.CameraList->SeekIndex(0);
    log->Clear();
    // The queued result makes the next Present report a lost device; PresentFrame then sleeps 100
    // and runs the recovery in the same call.
    Device().presentResults = {D3DERR_DEVICELOST};
    PresentFrame();
    EXPECT_EQ(FakeTime::sleeps, (std::vector<DWORD>{100}));
    // From returns the log from the first font1.OnLostDevice onward, which leaves out the failed
    // Present.
    std::vector<std::string> recovery = log->From("font1.OnLostDevice");
    std::vector<std::string> expected = {
        "font1.OnLostDevice()",
        "sprite1.OnLostDevice()",
        "font2.OnLostDevice()",
        "sprite2.OnLostDevice()",
        "SetViewport(0, 0, 640, 480, 0, 1)",
        "SetTransform(3, " + Format(camera->projection) + ")",
        "SetTransform(2, " + Format(camera->view) + ")",
        "SetLight(1, " + Format(light1->light) + ")",
        "LightEnable(1, 1)",
        "SetLight(2, " + Format(light2->light) + ")",
        "LightEnable(2, 1)",
        "font1.OnResetDevice()",
        "sprite1.OnResetDevice()",
        "font2.OnResetDevice()",
        "sprite2.OnResetDevice()",
    };
    // The reset comes between giving up and rebuilding the font resources.
    ASSERT_GE(recovery.size(), expected.size() + 29);
    // Index 4 is the Reset, after the four OnLostDevice calls. Only its name is checked, and it is
    // removed so that the rest lines up with expected.
    EXPECT_EQ(recovery[4].rfind("Reset(", 0), 0u) << recovery[4];
    recovery.erase(recovery.begin() + 4);
    EXPECT_EQ(std::vector<std::string>(recovery.begin(), recovery.begin() + long(expected.size())), expected);
    EXPECT_EQ(recovery[expected.size()], "SetRenderState(7, 1)");  // then the default states
    EXPECT_EQ(recovery.back(), "SetSamplerState(0, 2, 1)");
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
    EXPECT_EQ(EngineState.FontList->CursorIndex(), 1);  // on the last Font
}

TEST_F(RenderTest, AFailedResetIsRetriedOnTheNextFrameAndDrawingResumes) {
    BuildScene();
    // Frame 0 draws, loses the device and fails to reset. Frame 1's RenderFrame is skipped as
    // lost, and its PresentFrame sleeps and resets again, and this second Reset succeeds.
    Device().presentResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST};
    Device().resetResults = {D3DERR_DEVICENOTRESET};
    for (int frame = 0; frame < 2; ++frame) {
        QueueText(10, 10, "FPS: 0");
        RenderFrame();
        PresentFrame();
    }
    EXPECT_EQ(FakeTime::sleeps, (std::vector<DWORD>{100, 100}));
    EXPECT_EQ(log->Only({"Reset"}).size(), 2u);
    EXPECT_EQ(log->Only({"Clear"}).size(), 1u);  // only the frame before the loss
    EXPECT_EQ(EngineState.DeviceLost, S_OK);
    log->Clear();
    QueueText(10, 10, "FPS: 0");
    RenderFrame();
    EXPECT_EQ(log->Only({"Clear"}).size(), 1u);
    // Only the text queued after recovery is drawn: the text queued on the lost frame was refused,
    // and the first frame's text was drawn and removed in that frame.
    EXPECT_EQ(std::count_if(log->calls.begin(), log->calls.end(),
                            [](const std::string& call) { return call.rfind("font1.DrawTextA(sprite1", 0) == 0; }),
              1);
}

TEST_F(RenderTest, FontsWithoutObjectsArePassedBy) {
    BuildScene();
    Font& font = *EngineState.FontList->Current();
    font.font->Release();
    // Dropping the font object leaves this Font with only its sprite.
    font.font = nullptr;
    // A Font without its font object takes no text, so QueueText refuses it.
    EXPECT_EQ(QueueText(10, 10, "x", 0, 0xFFFFFFFF, 0, 0), 0);
    RenderFrame();
    Device().presentResults = {D3DERR_DEVICELOST};
    PresentFrame();
    // The frame passes this Font by, with no sprite Begin or End, yet recovery still sends the
    // sprite its lost and reset notices.
    EXPECT_TRUE(log->Only({"sprite1.Begin", "sprite1.End"}).empty());
    EXPECT_EQ(log->Only({"sprite1.OnLostDevice", "sprite1.OnResetDevice"}).size(), 2u);
}

}  // namespace
}  // namespace enginetest
