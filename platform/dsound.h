// The DirectSound 8 shaped sound object. Nothing plays sound: the object
// exists when SDL finds an audio output device and accepts a cooperative
// level; creation fails cleanly when there is no device.
#pragma once

#include "platform/win_types.h"

constexpr DWORD DSSCL_NORMAL = 1;
constexpr DWORD DSSCL_PRIORITY = 2;
constexpr DWORD DSSCL_EXCLUSIVE = 3;

constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);

struct IDirectSound8 : IUnknown {
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;
};

// device null: the default output. Goes through the installed factory
// (platform/seams.h).
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer);
