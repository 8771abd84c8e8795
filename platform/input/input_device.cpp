/*
 * Carries the call order every device shares. SetDataFormat accepts only a format sized like the
 * device's own, and SetCooperativeLevel checks the level and window before passing them to the
 * device's Configure. Acquire needs the format and starts the device. GetDeviceState reads only
 * while acquired, into exactly the format's data size, and both setup calls fail while acquired.
 */
#include "platform/input/input_device.h"

namespace platform::input {
namespace {

// Compares sizes and flags only, not the object table, so any format with these four values counts
// as the device's own.
bool SameFormat(const DIDATAFORMAT& a, const DIDATAFORMAT& b) {
    return a.dwSize == b.dwSize && a.dwObjSize == b.dwObjSize && a.dwFlags == b.dwFlags &&
           a.dwDataSize == b.dwDataSize;
}

// Exactly one of the two bits of a pair.
bool OneOf(DWORD flags, DWORD first, DWORD second) {
    return ((flags & first) != 0) != ((flags & second) != 0);
}

}  // namespace

bool IsKnownCooperativeLevel(DWORD flags) {
    constexpr DWORD known = DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND;
    return (flags & ~known) == 0 && OneOf(flags, DISCL_EXCLUSIVE, DISCL_NONEXCLUSIVE) &&
           OneOf(flags, DISCL_FOREGROUND, DISCL_BACKGROUND);
}

HRESULT InputDevice::SetDataFormat(const DIDATAFORMAT* format) {
    if (acquired_) return E_FAIL;
    if (!format || !SameFormat(*format, format_)) return DIERR_INVALIDPARAM;
    formatSet_ = true;
    return S_OK;
}

HRESULT InputDevice::SetCooperativeLevel(HWND window, DWORD flags) {
    if (acquired_) return E_FAIL;
    if (!window || !IsKnownCooperativeLevel(flags)) return DIERR_INVALIDPARAM;
    return Configure(window, flags);
}

HRESULT InputDevice::Acquire() {
    if (!formatSet_) return DIERR_INVALIDPARAM;
    if (!acquired_) {
        acquired_ = true;
        Start();
    }
    return S_OK;
}

HRESULT InputDevice::Unacquire() {
    if (acquired_) {
        acquired_ = false;
        Stop();
    }
    return S_OK;
}

HRESULT InputDevice::GetDeviceState(DWORD size, void* data) {
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!data || size != format_.dwDataSize) return DIERR_INVALIDPARAM;
    Read(data);
    return S_OK;
}

}  // namespace platform::input
