// The fake DirectInput that engine tests install through the seam.
#include <gtest/gtest.h>

#include "platform/dinput.h"
#include "platform/input/fake_input.h"

namespace {

using platform::input::ScopedFakeInput;

// Returns null when the factory leaves the out pointer unset; the result code itself is not
// checked.
IDirectInput8A* Create() {
    void* object = nullptr;
    DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr);
    return static_cast<IDirectInput8A*>(object);
}

TEST(FakeInput, KeyboardReadsTheKeysTheTestSetsAndFailsOnCue) {
    // The fake is installed only while fake lives; fake-> reaches its settings and counters.
    ScopedFakeInput fake;
    IDirectInput8A* input = Create();
    ASSERT_NE(input, nullptr);
    IDirectInputDevice8A* keyboard = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr), S_OK);
    BYTE keys[256];
    // No data format and no Acquire yet, so the read is refused.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), S_OK);
    EXPECT_EQ(keyboard->SetCooperativeLevel(nullptr, 10), S_OK);
    EXPECT_EQ(keyboard->Acquire(), S_OK);

    fake->SetKey(DIK_ESCAPE, true);
    // The next one read fails with DIERR_INPUTLOST; reads after it go through.
    fake->failingKeyboardReads = 1;
    EXPECT_EQ(keyboard->GetDeviceState(sizeof keys, keys), DIERR_INPUTLOST);
    ASSERT_EQ(keyboard->GetDeviceState(sizeof keys, keys), S_OK);
    EXPECT_EQ(keys[DIK_ESCAPE], 0x80);
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);

    EXPECT_EQ(fake->createCalls, 1);
    // Every read counts, refused ones included: before Acquire, the failed one, the good one and
    // the 255-byte one make 4.
    EXPECT_EQ(fake->keyboard.reads, 4);
    EXPECT_EQ(fake->keyboard.acquireCalls, 1);
    EXPECT_EQ(fake->keyboard.dataFormat, &c_dfDIKeyboard);
    EXPECT_EQ(fake->keyboard.cooperativeLevel, 10u);
    keyboard->Release();
    EXPECT_EQ(fake->keyboard.released, 1);
    input->Release();
}

TEST(FakeInput, MissingDevicesAndRefusedStepsAreUpToTheTest) {
    ScopedFakeInput fake;
    // Set before the device exists, so its first Acquire fails.
    fake->mouse.acquireResult = DIERR_INPUTLOST;
    IDirectInput8A* input = Create();
    ASSERT_NE(input, nullptr);

    IDirectInputDevice8A* device = nullptr;
    EXPECT_EQ(input->CreateDevice(GUID_Joystick, &device, nullptr), DIERR_DEVICENOTREG) << "absent by default";
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &device, nullptr), S_OK);
    EXPECT_EQ(device->Acquire(), DIERR_INPUTLOST);
    DIMOUSESTATE state;
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    device->Release();
    input->Release();

    fake->createResult = E_FAIL;
    // Pre-set to non-null so the test sees the failing factory clear it.
    void* object = &state;
    EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr), E_FAIL);
    EXPECT_EQ(object, nullptr);
}

TEST(FakeInput, GoesAwayWithItsScope) {
    void* object = nullptr;
    {
        ScopedFakeInput fake;
        fake->createResult = E_FAIL;
        EXPECT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr), E_FAIL);
    }
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &object, nullptr), S_OK)
        << "the system factory is back";
    static_cast<IDirectInput8A*>(object)->Release();

    ScopedFakeInput later;
    // Neither the earlier scope's settings nor its counted create call carry over.
    EXPECT_EQ(later->createResult, S_OK) << "a new scope starts from a fresh fake";
    EXPECT_EQ(later->createCalls, 0);
}

}  // namespace
