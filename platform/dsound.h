// The DirectSound 8 shaped sound object. Nothing plays sound: the object
// opens no audio device and accepts a cooperative level. DSERR_NODRIVER is
// what a factory answers when it has no device to offer (test seams do).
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
