// The system DirectInput and DirectSound objects. Keyboard and mouse run
// against a private Xvfb with an SDL window on it; joystick and sound need
// no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <SDL2/SDL.h>

#include "platform/dinput.h"
#include "platform/dsound.h"
#include <cube/key_codes.h>
#include "platform/input/key_tables.h"
#include "platform/seams.h"
#include "platform/window.h"
#include "tests/support/x11_helpers.h"
#include "tests/support/x_server.h"

// Last: Xlib's macros (None, Bool, Status) stay out of the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include "platform/window/sdl_window.h"

namespace {

using namespace test_support;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // Keeps name as a pointer, so the string must outlive the object; the old value is copied
    // because setenv may overwrite the storage getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // old_ is empty when the variable was unset, so it is unset again rather than set to an
        // empty value.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

IDirectInput8A* NewDirectInput() {
    void* object = nullptr;
    const HRESULT hr =
        platform::CreateSystemDirectInput(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr);
    // Null on any failure, whatever the out pointer holds.
    return SUCCEEDED(hr) ? static_cast<IDirectInput8A*>(object) : nullptr;
}

// A device opened the way the engine opens it; null (with a test failure)
// when a step fails.
IDirectInputDevice8A* OpenDevice(IDirectInput8A* input, REFGUID guid, const DIDATAFORMAT& format, HWND window,
                                 DWORD level) {
    IDirectInputDevice8A* device = nullptr;
    // EXPECT rather than ASSERT, so every step reports; the device is still returned when a later
    // step failed.
    EXPECT_EQ(input->CreateDevice(guid, &device, nullptr), S_OK);
    if (!device) return nullptr;
    EXPECT_EQ(device->SetDataFormat(&format), S_OK);
    EXPECT_EQ(device->SetCooperativeLevel(window, level), S_OK);
    EXPECT_EQ(device->Acquire(), S_OK);
    return device;
}

int KeysDown(const BYTE keys[256]) {
    int down = 0;
    // Counts every non-zero entry; DirectInput marks a pressed key with 0x80.
    for (int i = 0; i < 256; ++i) down += keys[i] != 0;
    return down;
}

// Non-exclusive background access: reads work whichever window has the focus.
constexpr DWORD kBackground = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;

// An SDL window on a private X server and a keyboard opened on it in
// background mode, as the engine opens it.
class XInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.running()) << server_.error();
        // Points the process at the private server before OpenWindow, so the window lands on it.
        server_.UseForThisProcess();
        window_ = OpenWindow(320, 240, WS_OVERLAPPEDWINDOW, true, 0, 0, "input test");
        ASSERT_NE(window_, nullptr) << WindowErrorText();
        input_ = NewDirectInput();
        ASSERT_NE(input_, nullptr);
        keyboard_ = OpenDevice(input_, GUID_SysKeyboard, c_dfDIKeyboard, window_, kBackground);
        ASSERT_NE(keyboard_, nullptr);
    }

    void TearDown() override {
        if (keyboard_) keyboard_->Release();
        if (input_) input_->Release();
        ShutdownWindows();
    }

    // An ASSERT inside a helper ends only the helper; the calling test carries on after a failed
    // read.
    void ReadKeys() { ASSERT_EQ(keyboard_->GetDeviceState(sizeof keys_, keys_), S_OK); }

    XServer server_;
    HWND window_ = nullptr;
    IDirectInput8A* input_ = nullptr;
    IDirectInputDevice8A* keyboard_ = nullptr;
    // 256 bytes, the size the keyboard format requires; 255 is refused.
    BYTE keys_[256] = {};
};

TEST_F(XInputTest, KeyboardSeesEscapeWhileAnotherWindowHasTheFocus) {
    // Another X window takes the focus, so the keyboard must read keys without it.
    FocusWindow other(server_.display());
    ASSERT_TRUE(other.HasFocus());

    ReadKeys();
    EXPECT_EQ(keys_[DIK_ESCAPE], 0);
    ASSERT_TRUE(PressKey(server_.display(), XK_Escape));
    ReadKeys();
    EXPECT_EQ(keys_[DIK_ESCAPE], 0x80);
    ASSERT_TRUE(ReleaseKey(server_.display(), XK_Escape));
    ReadKeys();
    EXPECT_EQ(keys_[DIK_ESCAPE], 0);
    // Reading keys must not move the focus.
    EXPECT_TRUE(other.HasFocus());
}

TEST_F(XInputTest, KeysReportTheirDirectInputCodes) {
    FocusWindow other(server_.display());
    const struct {
        KeySym keysym;
        int dik;
    } cases[] = {
        {XK_Escape, DIK_ESCAPE},   {XK_a, DIK_A},
        {XK_Return, DIK_RETURN},   {XK_Control_R, DIK_RCONTROL},
        {XK_Up, DIK_UP},           {XK_F12, DIK_F12},
        {XK_KP_Enter, DIK_NUMPADENTER}, {XK_Delete, DIK_DELETE},
        {XK_Alt_R, DIK_RMENU},     {XK_Super_L, DIK_LWIN},
        {XK_KP_Divide, DIK_DIVIDE},
    };
    // Each key alone must show exactly one code while held and none after release, so no key maps
    // to two codes or stays stuck.
    for (const auto& key : cases) {
        SCOPED_TRACE(XKeysymToString(key.keysym));
        ASSERT_TRUE(PressKey(server_.display(), key.keysym));
        ReadKeys();
        EXPECT_EQ(keys_[key.dik], 0x80);
        EXPECT_EQ(KeysDown(keys_), 1);
        ASSERT_TRUE(ReleaseKey(server_.display(), key.keysym));
        ReadKeys();
        EXPECT_EQ(KeysDown(keys_), 0);
    }
}

TEST_F(XInputTest, ForegroundKeyboardReadsNothingWithoutTheFocus) {
    IDirectInputDevice8A* foreground =
        OpenDevice(input_, GUID_SysKeyboard, c_dfDIKeyboard, window_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(foreground, nullptr);
    FocusWindow other(server_.display());
    ASSERT_TRUE(PressKey(server_.display(), XK_Escape));
    // Lets SDL take in the pending key event before either read.
    SDL_PumpEvents();

    BYTE keys[256];
    EXPECT_EQ(foreground->GetDeviceState(sizeof keys, keys), S_OK);
    // Without the focus the foreground keyboard reads every key up, while the background keyboard
    // still sees Escape.
    EXPECT_EQ(KeysDown(keys), 0);
    ReadKeys();
    EXPECT_EQ(keys_[DIK_ESCAPE], 0x80);
    ReleaseKey(server_.display(), XK_Escape);
    foreground->Release();
}

TEST_F(XInputTest, DevicesKeepTheirContract) {
    BYTE keys[256];
    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(input_->CreateDevice(GUID_SysKeyboard, &device, nullptr), S_OK);
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    // Acquire needs a data format first; SetCooperativeLevel below works before or after it.
    EXPECT_EQ(device->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(device->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
    // Refused: no flags, background without an access mode, both access modes at once, and 0x18u.
    for (DWORD level : {0u, DISCL_BACKGROUND, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, 0x18u})
        EXPECT_EQ(device->SetCooperativeLevel(window_, level), DIERR_INVALIDPARAM) << level;
    // A null window is refused even with valid flags.
    EXPECT_EQ(device->SetCooperativeLevel(nullptr, kBackground), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->SetCooperativeLevel(window_, DISCL_EXCLUSIVE | DISCL_BACKGROUND), S_OK);
    EXPECT_EQ(device->SetDataFormat(&c_dfDIKeyboard), S_OK);
    EXPECT_EQ(device->Acquire(), S_OK);
    EXPECT_EQ(device->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceState(sizeof keys, nullptr), DIERR_INVALIDPARAM);
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_EQ(device->Unacquire(), S_OK);
    EXPECT_EQ(device->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    device->Release();

    // A non-null pointer so the test sees the failed CreateDevice write null.
    device = reinterpret_cast<IDirectInputDevice8A*>(&keys);
    const GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(input_->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);

    void* object = &keys;
    // A different version number is refused and clears the out pointer.
    EXPECT_EQ(platform::CreateSystemDirectInput(nullptr, 0x0700, IID_IDirectInput8A, &object, nullptr),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(object, nullptr);
    // A device GUID in place of the interface ID is refused too.
    EXPECT_EQ(platform::CreateSystemDirectInput(nullptr, DIRECTINPUT_VERSION, GUID_SysMouse, &object, nullptr),
              DIERR_INVALIDPARAM);
}

TEST_F(XInputTest, MouseReportsMotionSinceTheLastReadAndButtons) {
    Display* display = server_.display();
    // The pointer sits at (100, 100) before the mouse opens; the first read reports motion from
    // there.
    ASSERT_TRUE(MovePointer(display, 100, 100));
    IDirectInputDevice8A* mouse = OpenDevice(input_, GUID_SysMouse, c_dfDIMouse, window_, kBackground);
    ASSERT_NE(mouse, nullptr);

    // The mouse asks the X server where the pointer is: no event has to be
    // read for it (the window asks for no motion at all).
    DIMOUSESTATE state{};
    ASSERT_TRUE(MovePointer(display, 130, 90));
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
    // Worked: 130 - 100 = 30 to the right, 90 - 100 = -10 upward.
    EXPECT_EQ(state.lX, 30);
    EXPECT_EQ(state.lY, -10);
    EXPECT_EQ(state.rgbButtons[0], 0);

    ASSERT_TRUE(SetPointerButton(display, 1, true));
    ASSERT_EQ(mouse->GetDeviceState(sizeof state, &state), S_OK);
    // Nothing moved since the last read, so both deltas are zero and the button alone shows, as
    // 0x80 in slot 0.
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.rgbButtons[0], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    SetPointerButton(display, 1, false);
    mouse->Release();
}

// The mouse reads the pointer's state, so the window asks the server for no
// motion at all, neither core nor XInput2 (SDL's own connection): a flood
// of motion never reaches the program, however fast the mouse.
TEST_F(XInputTest, TheWindowAsksForNoPointerMotion) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(platform::window::SdlWindowOf(window_), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    // SDL's own connection, because your_event_mask is the mask of the client that asks.
    Display* sdl = info.info.x11.display;
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(sdl, info.info.x11.window, &attributes));
    // ButtonMotionMask would still deliver motion whenever a button is held, so it must be off
    // too.
    EXPECT_EQ(attributes.your_event_mask & (PointerMotionMask | ButtonMotionMask), 0);
    EXPECT_NE(attributes.your_event_mask & ButtonPressMask, 0);  // buttons and the wheel still come
    struct Selection {
        const char* where;
        Window window;
        int motion;
    };
    for (const Selection& s : {Selection{"window", info.info.x11.window, XI_Motion},
                               Selection{"root", DefaultRootWindow(sdl), XI_RawMotion}}) {
        int count = 0;
        XIEventMask* masks = XIGetSelectedEvents(sdl, s.window, &count);
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(masks[i].mask_len > s.motion / 8 && XIMaskIsSet(masks[i].mask, s.motion)) << s.where;
        if (masks) XFree(masks);
    }
}

// Each row names one key as an X11 keycode and as an SDL scancode; both tables must give the same
// DirectInput code.
TEST(KeyTables, SdlAndX11AgreeOnDirectInputCodes) {
    const struct {
        unsigned x11Keycode;
        SDL_Scancode scancode;
        int dik;
    } cases[] = {
        {9, SDL_SCANCODE_ESCAPE, DIK_ESCAPE},   {38, SDL_SCANCODE_A, DIK_A},
        {36, SDL_SCANCODE_RETURN, DIK_RETURN},  {105, SDL_SCANCODE_RCTRL, DIK_RCONTROL},
        {111, SDL_SCANCODE_UP, DIK_UP},         {104, SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
        {96, SDL_SCANCODE_F12, DIK_F12},        {90, SDL_SCANCODE_KP_0, DIK_NUMPAD0},
        {127, SDL_SCANCODE_PAUSE, DIK_PAUSE},   {135, SDL_SCANCODE_APPLICATION, DIK_APPS},
    };
    for (const auto& key : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(key.scancode));
        EXPECT_EQ(platform::input::DikFromX11Keycode(key.x11Keycode), key.dik);
        EXPECT_EQ(platform::input::DikFromSdlScancode(key.scancode), key.dik);
    }
    for (unsigned outside : {0u, 7u, 256u, 100000u}) EXPECT_EQ(platform::input::DikFromX11Keycode(outside), 0);
    // Negative scancodes, zero and anything at or past SDL_NUM_SCANCODES give 0.
    for (int outside : {-1, 0, int(SDL_NUM_SCANCODES), 100000})
        EXPECT_EQ(platform::input::DikFromSdlScancode(outside), 0);
}

class Joystick : public ::testing::Test {
protected:
    void SetUp() override {
        // The joystick subsystem is needed both for SDL_NumJoysticks and for virtual sticks;
        // TearDown quits it again.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        input_ = NewDirectInput();
        ASSERT_NE(input_, nullptr);
    }
    void TearDown() override {
        if (input_) input_->Release();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    IDirectInput8A* input_ = nullptr;
};

TEST_F(Joystick, NoneAttachedMeansNoDevice) {
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "this machine has a joystick";
    BYTE junk = 0;
    // A non-null junk pointer shows that the failure writes null.
    auto* device = reinterpret_cast<IDirectInputDevice8A*>(&junk);
    EXPECT_EQ(input_->CreateDevice(GUID_Joystick, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
}

TEST_F(Joystick, ReportsAxesPovAndButtonsInDirectInputRanges) {
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick would come first";
    // A virtual stick with 8 axes, 34 buttons and 2 hats.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 8, 34, 2);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    // Axes read back as value + 32768: -32768 gives 0, 32767 gives 65535, 0 gives 32768, -1 gives
    // 32767, 100 gives 32868, -100 gives 32668.
    const Sint16 axes[8] = {-32768, 32767, 0, -1, 100, -100, 32767, -32768};
    for (int i = 0; i < 8; ++i) SDL_JoystickSetVirtualAxis(stick, i, axes[i]);
    SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualHat(stick, 1, SDL_HAT_CENTERED);
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(stick, 33, SDL_PRESSED);  // beyond DirectInput's 32

    IDirectInputDevice8A* device = nullptr;
    ASSERT_EQ(input_->CreateDevice(GUID_Joystick, &device, nullptr), S_OK);
    ASSERT_EQ(device->SetDataFormat(&c_dfDIJoystick), S_OK);
    DIJOYSTATE state{};
    EXPECT_EQ(device->Acquire(), S_OK);
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), S_OK);
    const LONG expected[8] = {0, 65535, 32768, 32767, 32868, 32668, 65535, 0};
    // SDL's axes 0..7 land in X, Y, Z, Rx, Ry, Rz and the two sliders, in that order.
    const LONG got[8] = {state.lX,  state.lY,  state.lZ,           state.lRx,
                         state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], expected[i]) << "axis " << i;
    // RIGHTUP is 45 degrees, which DirectInput gives in hundredths: 4500.
    EXPECT_EQ(state.rgdwPOV[0], 4500u);
    // The centred hat and the two hats the stick lacks read 0xFFFFFFFF, DirectInput's centred
    // value.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(state.rgdwPOV[i], 0xFFFFFFFFu) << "POV " << i;
    // Button 33 has no slot among DIJOYSTATE's 32, so only button 3 shows.
    for (int i = 0; i < 32; ++i) EXPECT_EQ(state.rgbButtons[i], i == 3 ? 0x80 : 0) << "button " << i;

    // The device is released before the stick is closed and detached.
    device->Release();
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
}

// Nothing plays sound: whatever audio driver the environment names (one
// that does not exist included), the object exists, grants every level and
// never starts SDL's audio, which would open a connection to a sound server.
TEST(DirectSound, ExistsWithoutOpeningAnyAudio) {
    for (const char* name : {"no-such-driver", "dummy"}) {
        // ScopedEnv puts the variable back at the end of each pass.
        ScopedEnv driver("SDL_AUDIODRIVER", name);
        IDirectSound8* sound = nullptr;
        ASSERT_EQ(platform::CreateSdlDirectSound(nullptr, &sound, nullptr), S_OK) << name;
        ASSERT_NE(sound, nullptr);
        // Creating the object must not start SDL's audio subsystem.
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << name;
        // The sound object only keeps the handle; it never looks behind it.
        BYTE windowStandIn = 0;
        const HWND window = reinterpret_cast<HWND>(&windowStandIn);
        for (DWORD level : {DSSCL_NORMAL, DSSCL_PRIORITY, DSSCL_EXCLUSIVE})
            EXPECT_EQ(sound->SetCooperativeLevel(window, level), S_OK);
        // Zero and 4 are refused, as is a null window below.
        EXPECT_EQ(sound->SetCooperativeLevel(window, 0), E_INVALIDARG);
        EXPECT_EQ(sound->SetCooperativeLevel(window, 4), E_INVALIDARG);
        EXPECT_EQ(sound->SetCooperativeLevel(nullptr, DSSCL_EXCLUSIVE), E_INVALIDARG);
        // Release returns 0: the test held the only reference.
        EXPECT_EQ(sound->Release(), 0u);
    }
}

}  // namespace
