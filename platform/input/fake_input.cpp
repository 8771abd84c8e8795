/*
 * The fake factory creates a FakeDirectInput object, which in turn creates a FakeInputDevice for
 * each present device asked for. Devices keep only their kind and look up their record in g_fake
 * on every call, so setup changed by the test applies at once. ScopedFakeInput resets g_fake and
 * installs the factory; its destructor passes null to SetDirectInputFactory.
 */
#include "platform/input/fake_input.h"

#include <cstring>

#include "platform/input/sdl_subsystem.h"
#include "platform/seams.h"

namespace platform::input {
namespace {

// One fake for the process, reset by each ScopedFakeInput: a device that an
// earlier test left behind (the engine never releases its devices) still
// points at valid memory and simply reads the current setup.
FakeInput g_fake;

enum class Kind { Keyboard, Mouse, Joystick };

// The switch covers each Kind; the return after it is reached only for a value outside the enum.
FakeDevice& RecordOf(Kind kind) {
    switch (kind) {
        case Kind::Keyboard: return g_fake.keyboard;
        case Kind::Mouse: return g_fake.mouse;
        case Kind::Joystick: return g_fake.joystick;
    }
    return g_fake.keyboard;
}

class FakeInputDevice final : public IDirectInputDevice8A {
public:
    // Each construction counts as created; the device starts with one reference, the one handed to
    // the caller.
    explicit FakeInputDevice(Kind kind) : kind_(kind) { ++RecordOf(kind_).created; }

    unsigned long AddRef() override { return ++references_; }
    // The last release counts the device and clears acquired, so a test sees it unacquired even
    // when Unacquire was never called. left is read before delete this because references_ is gone
    // afterwards.
    unsigned long Release() override {
        const unsigned long left = --references_;
        if (left == 0) {
            ++RecordOf(kind_).released;
            RecordOf(kind_).acquired = false;
            delete this;
        }
        return left;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        // Only the pointer is kept, so a test can compare it with &c_dfDIKeyboard; the format
        // itself is not checked.
        RecordOf(kind_).dataFormat = format;
        return RecordOf(kind_).setDataFormatResult;
    }
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
        RecordOf(kind_).window = window;
        RecordOf(kind_).cooperativeLevel = flags;
        return RecordOf(kind_).setCooperativeLevelResult;
    }
    // acquireCalls counts failing calls too; a failure leaves an earlier acquisition in place.
    HRESULT Acquire() override {
        FakeDevice& record = RecordOf(kind_);
        ++record.acquireCalls;
        if (SUCCEEDED(record.acquireResult)) record.acquired = true;
        return record.acquireResult;
    }
    HRESULT Unacquire() override {
        RecordOf(kind_).acquired = false;
        return S_OK;
    }
    // The order of checks decides the answer: not acquired wins over a bad size, and only reads
    // that pass both use up failingKeyboardReads. With it at 2, an unacquired read leaves it at 2.
    HRESULT GetDeviceState(DWORD size, void* data) override {
        FakeDevice& record = RecordOf(kind_);
        ++record.reads;
        if (!record.acquired) return DIERR_NOTACQUIRED;
        if (!data || size != StateSize()) return DIERR_INVALIDPARAM;
        if (kind_ == Kind::Keyboard && g_fake.failingKeyboardReads > 0) {
            --g_fake.failingKeyboardReads;
            return DIERR_INPUTLOST;
        }
        std::memcpy(data, StateData(), size);
        return S_OK;
    }

private:
    // Keyboard 256 bytes, mouse 16, joystick 80, as the static_assert in dinput_constants.cpp
    // fixes for the last two.
    DWORD StateSize() const {
        return kind_ == Kind::Keyboard ? sizeof(g_fake.keys)
               : kind_ == Kind::Mouse  ? sizeof(g_fake.mouseState)
                                       : sizeof(g_fake.joystickState);
    }
    const void* StateData() const {
        return kind_ == Kind::Keyboard ? static_cast<const void*>(g_fake.keys)
               : kind_ == Kind::Mouse  ? static_cast<const void*>(&g_fake.mouseState)
                                       : static_cast<const void*>(&g_fake.joystickState);
    }

    Kind kind_;
    unsigned long references_ = 1;
};

class FakeDirectInput final : public RefCounted<IDirectInput8A> {
public:
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8A** device, IUnknown* outer) override {
        if (!device) return DIERR_INVALIDPARAM;
        *device = nullptr;
        Kind kind;
        if (guid == GUID_SysKeyboard)
            kind = Kind::Keyboard;
        else if (guid == GUID_SysMouse)
            kind = Kind::Mouse;
        else if (guid == GUID_Joystick)
            kind = Kind::Joystick;
        else
            return DIERR_DEVICENOTREG;
        // The GUID is checked first, so an unknown GUID with an outer object answers
        // DIERR_DEVICENOTREG, not DIERR_INVALIDPARAM.
        if (outer) return DIERR_INVALIDPARAM;
        // A device marked absent answers like an unknown GUID.
        if (!RecordOf(kind).present) return DIERR_DEVICENOTREG;
        *device = new FakeInputDevice(kind);
        return S_OK;
    }
};

}  // namespace

HRESULT CreateFakeDirectInput(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown* outer) {
    // Counted before any check, so calls with bad arguments also show in createCalls.
    ++g_fake.createCalls;
    if (!out) return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (version != DIRECTINPUT_VERSION || !(iid == IID_IDirectInput8A) || outer) return DIERR_INVALIDPARAM;
    // createResult is applied only after the arguments pass; a success code other than S_OK still
    // yields an object and S_OK.
    if (FAILED(g_fake.createResult)) return g_fake.createResult;
    *out = static_cast<IDirectInput8A*>(new FakeDirectInput());
    return S_OK;
}

ScopedFakeInput::ScopedFakeInput() : input_(&g_fake) {
    // Assigning, rather than replacing, keeps g_fake at the address input_ points at.
    g_fake = FakeInput{};
    SetDirectInputFactory(CreateFakeDirectInput);
}

ScopedFakeInput::~ScopedFakeInput() { SetDirectInputFactory(nullptr); }

}  // namespace platform::input
