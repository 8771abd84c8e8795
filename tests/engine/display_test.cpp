/*
 * These tests check the engine's OpenDisplay against the recording Direct3D backend and the fake
 * input and sound objects: the present parameters, the order of the default render and sampler
 * states, the status each failing check returns, the refusal of a second opening, how modes are
 * clamped and how depths pick formats, start-up failures, and the fixed status texts. Cases that
 * need another Direct3D script call ResetEngine and then Install again, so that each one starts
 * from a fresh log and an empty engine state. FakeSound's results are static, and the input fake's
 * results are set directly on the object.
 */
#include "tests/engine/engine_fixture.h"

namespace enginetest {
namespace {

using DisplayTest = EngineTest;

TEST_F(DisplayTest, OpensTheDemoDisplayWithItsPresentParameters) {
    // With depth 0 and mode 3 the engine opens a window, and the back-buffer format follows the
    // scripted adapter display mode.
    ASSERT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
    EXPECT_EQ(EngineState.LastStatus, StatusOk);
    const D3DPRESENT_PARAMETERS& p = EngineState.PresentParams;
    EXPECT_EQ(p.BackBufferWidth, 640u);  // the client size, filled in by the device
    EXPECT_EQ(p.BackBufferHeight, 480u);
    EXPECT_EQ(p.BackBufferFormat, script.displayMode.Format);
    EXPECT_EQ(p.Windowed, TRUE);
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.EnableAutoDepthStencil, TRUE);
    EXPECT_EQ(p.Flags, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_EQ(p.hDeviceWindow, EngineState.DisplayWindow);
    // The viewport takes the back-buffer size that the device filled in.
    EXPECT_EQ(EngineState.ViewportWidth, 640);
    EXPECT_EQ(EngineState.ViewportHeight, 480);
    int w = 0, h = 0;
    GetClientSize(EngineState.DisplayWindow, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);

    // One Font, with the cursor on it and the default description.
    ASSERT_EQ(EngineState.FontList->Count(), 1);
    const Font* font = EngineState.FontList->Current();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->description.Height, 16);
    EXPECT_EQ(font->description.Weight, 600u);
    EXPECT_EQ(font->description.OutputPrecision, 4);
    // An empty face name means the font description names no face.
    EXPECT_EQ(font->description.FaceName[0], '\0');
    EXPECT_NE(font->font, nullptr);
    EXPECT_NE(font->sprite, nullptr);

    // Keyboard, mouse and joystick were asked for, in that order; there is
    // no joystick.
    EXPECT_NE(EngineState.Keyboard, nullptr);
    EXPECT_NE(EngineState.Mouse, nullptr);
    EXPECT_EQ(EngineState.Joystick, nullptr);
    // The keyboard is bound to the display window with non-exclusive, background access.
    EXPECT_EQ(input->keyboard.cooperativeLevel, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    EXPECT_EQ(input->keyboard.dataFormat, &c_dfDIKeyboard);
    EXPECT_EQ(input->mouse.dataFormat, &c_dfDIMouse);
    EXPECT_EQ(input->keyboard.window, EngineState.DisplayWindow);
    // The sound object was given the exclusive cooperative level.
    EXPECT_EQ(FakeSound::levelGiven, DSSCL_EXCLUSIVE);
}

TEST_F(DisplayTest, SetsTheDefaultStatesInOrder) {
    ASSERT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
    const std::vector<std::string> expected = {
        "SetRenderState(7, 1)",   "SetRenderState(8, 3)",    "SetRenderState(9, 2)",    "SetRenderState(14, 1)",
        "SetRenderState(15, 0)",  "SetRenderState(16, 1)",   "SetRenderState(19, 2)",   "SetRenderState(22, 1)",
        "SetRenderState(23, 4)",  "SetRenderState(24, 0)",   "SetRenderState(25, 8)",   "SetRenderState(26, 0)",
        "SetRenderState(27, 0)",  "SetRenderState(28, 0)",   "SetRenderState(34, 0)",   "SetRenderState(35, 0)",
        "SetRenderState(36, 0)",  "SetRenderState(37, 1)",   "SetRenderState(38, 1)",   "SetRenderState(48, 0)",
        "SetRenderState(136, 1)", "SetRenderState(137, 1)",  "SetRenderState(29, 0)",   "SetSamplerState(0, 6, 2)",
        "SetSamplerState(0, 5, 2)", "SetSamplerState(0, 7, 2)", "SetSamplerState(0, 1, 1)", "SetSamplerState(0, 2, 1)",
    };
    // Only the render-state and sampler-state entries are kept, in the order they were recorded.
    std::vector<std::string> states = log->Only({"SetRenderState", "SetSamplerState"});
    ASSERT_GE(states.size(), expected.size());
    // The ASSERT_GE above makes sure this resize only trims and never pads with empty strings.
    states.resize(expected.size());  // the font and sprite come after
    EXPECT_EQ(states, expected);
}

// Each case names the script field to spoil, the mode passed to OpenDisplay, and the status that
// is expected.
struct FailingCheck {
    const char* name;
    void (*arrange)(Direct3DScript&);
    int mode;
    StatusCode status;
};

TEST_F(DisplayTest, EachFailingCheckGivesItsStatusWithoutAWindow) {
    const FailingCheck checks[] = {
        {"display mode", [](Direct3DScript& s) { s.getAdapterDisplayMode = E_FAIL; }, 3, StatusDisplayAdapter},
        {"device type", [](Direct3DScript& s) { s.checkDeviceType = E_FAIL; }, 3, StatusBackBufferFormat},
        {"depth format", [](Direct3DScript& s) { s.checkDeviceFormat = E_FAIL; }, 3, StatusNoDepthBuffer},
        {"caps", [](Direct3DScript& s) { s.getDeviceCaps = E_FAIL; }, 3, StatusNoVertexProcessing},
        {"mode list", [](Direct3DScript& s) { s.enumAdapterModes = E_FAIL; }, 0, StatusDisplayAdapter},
        {"no such mode", [](Direct3DScript& s) { s.modes.clear(); }, 0, StatusNoModeMatch},
        {"full-screen caps", [](Direct3DScript& s) { s.getDeviceCaps = E_FAIL; }, -1, StatusNoVertexProcessing},
    };
    // Each case installs its own script, so only one query fails and the fixture's script goes
    // unused.
    for (const FailingCheck& check : checks) {
        ResetEngine();
        Direct3DScript s;
        check.arrange(s);
        log = platform::recording::Install(s);
        EXPECT_EQ(OpenDisplay(640, 480, 32, check.mode), check.status) << check.name;
        EXPECT_EQ(EngineState.LastStatus, check.status) << check.name;
        // Every one of these checks fails before a window is created.
        EXPECT_EQ(EngineState.DisplayWindow, nullptr) << check.name;
        EXPECT_EQ(EngineState.Device, nullptr) << check.name;
    }
}

TEST_F(DisplayTest, AFailedDeviceClosesTheWindowAndBlocksASecondOpening) {
    Direct3DScript s;
    // Here the failure comes after the window exists, unlike in the checks above.
    s.createDevice = D3DERR_NOTAVAILABLE;
    log = platform::recording::Install(s);
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusNoDirect3D);
    EXPECT_EQ(EngineState.Device, nullptr);
    ASSERT_NE(EngineState.DisplayWindow, nullptr);
    int w = -1, h = -1;
    GetClientSize(EngineState.DisplayWindow, &w, &h);
    // The handle stays set even though the window reports a zero client size, and that is why the
    // next opening gets StatusWindowExists.
    EXPECT_EQ(w, 0);  // closed
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusWindowExists);
}

TEST_F(DisplayTest, ASecondOpeningChangesNothing) {
    ASSERT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
    IDirect3DDevice9* device = EngineState.Device;
    ObjectList<Font>* fonts = EngineState.FontList.get();
    // A different size is refused outright; the device, font list and viewport from the first
    // opening stay as they were.
    EXPECT_EQ(OpenDisplay(800, 600, 0, 3), StatusWindowExists);
    EXPECT_EQ(EngineState.Device, device);
    EXPECT_EQ(EngineState.FontList.get(), fonts);
    EXPECT_EQ(EngineState.ViewportWidth, 640);
    // The device routines refuse a second device.
    EXPECT_EQ(OpenWindowedDevice(640, 480, "", WS_OVERLAPPEDWINDOW), StatusDirect3DNotReady);
    EXPECT_EQ(OpenFullscreenDevice(640, 480, 32, 60, ""), StatusDirect3DNotReady);
}

TEST_F(DisplayTest, ModesAreClampedAndDepthsPickTheFormat) {
    struct Case {
        int mode, depth;
        BOOL windowed;
        D3DFORMAT format;
    };
    const Case cases[] = {
        {7, 0, TRUE, D3DFMT_X8R8G8B8},     // above 3: caption-only window
        {-5, 24, FALSE, D3DFMT_X8R8G8B8},  // below -1: full-screen; 24 bits -> 32
        {0, 16, FALSE, D3DFMT_R5G6B5},
    };
    for (const Case& c : cases) {
        ResetEngine();
        // The fixture's own script is installed again after each reset.
        log = platform::recording::Install(script);
        ASSERT_EQ(OpenDisplay(640, 480, c.depth, c.mode), StatusOk) << c.mode;
        EXPECT_EQ(EngineState.PresentParams.Windowed, c.windowed) << c.mode;
        EXPECT_EQ(EngineState.PresentParams.BackBufferFormat, c.format) << c.mode;
        if (!c.windowed) {
            // Only full-screen devices get the 60 Hz refresh rate and interval one; the windowed
            // case expects the default interval.
            EXPECT_EQ(EngineState.PresentParams.FullScreen_RefreshRateInHz, 60u);
            EXPECT_EQ(EngineState.PresentParams.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
        }
    }
}

TEST_F(DisplayTest, StartUpFailuresAndTheSoundObject) {
    // No Direct3D object at all.
    platform::SetDirect3DFactory([](UINT) -> IDirect3D9* { return nullptr; });
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusNoDirect3D);
    EXPECT_NE(EngineState.MeshList, nullptr);  // lists were made before
    // Direct3D fails before DirectInput is asked for, so none is created.
    EXPECT_EQ(EngineState.DirectInput, nullptr);

    // No DirectInput: 3, and no sound object either.
    ResetEngine();
    log = platform::recording::Install(script);
    // A DirectInput failure returns the same status as a missing depth buffer, and sound is never
    // reached.
    input->createResult = E_FAIL;
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusNoDepthBuffer);
    EXPECT_EQ(EngineState.DirectSound, nullptr);
    // The input fake outlives the reset, so its result is restored by hand for the following
    // cases.
    input->createResult = S_OK;

    // A refused cooperative level is only noted.
    ResetEngine();
    FakeSound::levelResult = E_FAIL;
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
    EXPECT_EQ(EngineState.LastStatus, StatusSoundNotExclusive);

    // No sound device: start-up goes on without it.
    ResetEngine();
    FakeSound::createResult = DSERR_NODRIVER;
    // levelGiven is cleared first, so the check below shows that no cooperative level was
    // requested.
    FakeSound::levelGiven = 0;
    EXPECT_EQ(OpenDisplay(640, 480, 0, 3), StatusOk);
    EXPECT_EQ(EngineState.LastStatus, StatusOk);
    EXPECT_EQ(EngineState.DirectSound, nullptr);
    EXPECT_EQ(FakeSound::levelGiven, 0u);
}

TEST_F(DisplayTest, StatusTextsAreTheFixedOnes) {
    EXPECT_STREQ(StatusText(1), "#1 Alles Okay");
    EXPECT_STREQ(StatusText(13), "#13 DirectSound kann nicht  initialisiert werden");
    // The Latin-1 text stores the umlaut as the single byte 0xFC.
    EXPECT_STREQ(StatusText(14), "#14 Wave Header f\xFCr DirectSound ist fehlerhaft");
    EXPECT_STREQ(StatusText(16), "#16 Texturshader konnte nicht erstellt werden: \n");
    // Code 0 has its own text, without the numbered prefix.
    EXPECT_STREQ(StatusText(0), "Kein Fehler aufgetreten");
    // An unknown code such as 99 gets the generic text, which has a leading space.
    EXPECT_STREQ(StatusText(99), " Allgemeiner 3D Device Fehler");
    // The same texts in UTF-8.
    EXPECT_STREQ(StatusTextUtf8(14), "#14 Wave Header f\xC3\xBCr DirectSound ist fehlerhaft");
    // The literal is split after \xB6 because a hex escape would otherwise swallow the following
    // "ff" as further digits.
    EXPECT_STREQ(StatusTextUtf8(15), "#15 Wave Datei f\xC3\xBCr DirectSound konnte nicht ge\xC3\xB6" "ffnet werden");
    EXPECT_STREQ(StatusTextUtf8(1), "#1 Alles Okay");
    // Negative codes fall back to the generic text as well.
    EXPECT_STREQ(StatusTextUtf8(-3), " Allgemeiner 3D Device Fehler");
}

}  // namespace
}  // namespace enginetest
