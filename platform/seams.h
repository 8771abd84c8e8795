// Replaceable entries for tests: each platform service that a test needs to
// control or observe goes through one function pointer here. Installing
// nullptr restores the default.
#pragma once

#include "platform/d3d9.h"
#include "platform/dinput.h"
#include "platform/dsound.h"
#include "platform/system.h"

namespace platform {

using Direct3DFactory = IDirect3D9* (*)(UINT sdkVersion);
using DirectInputFactory = HRESULT (*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);
using DirectSoundFactory = HRESULT (*)(const GUID*, IDirectSound8**, IUnknown*);
using ClockSource = std::int64_t (*)();
using SleepFunction = void (*)(DWORD milliseconds);

struct ModuleLoader {
    HMODULE (*load)(LPCSTR fileName);
    FARPROC (*find)(HMODULE module, LPCSTR name);
    BOOL (*free)(HMODULE module);
};

void SetDirect3DFactory(Direct3DFactory factory);
void SetDirectInputFactory(DirectInputFactory factory);
void SetDirectSoundFactory(DirectSoundFactory factory);
void SetClockSource(ClockSource clock);
void SetSleepFunction(SleepFunction sleep);
void SetModuleLoader(const ModuleLoader* loader);

// The real implementations, for a seam that wants to wrap them.
IDirect3D9* CreateGlDirect3D(UINT sdkVersion);
HRESULT CreateSystemDirectInput(HINSTANCE, DWORD, REFIID, void**, IUnknown*);
HRESULT CreateSdlDirectSound(const GUID*, IDirectSound8**, IUnknown*);

}  // namespace platform
