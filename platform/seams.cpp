// The seams: each service is called through one pointer that tests may swap.
#include "platform/seams.h"

#include "platform/system/system_services.h"

namespace {

// Each seam is null until a test installs one. While it is null, every call goes to the default
// implementation.
platform::Direct3DFactory g_direct3d = nullptr;
platform::DirectInputFactory g_directInput = nullptr;
platform::DirectSoundFactory g_directSound = nullptr;
platform::ClockSource g_clock = nullptr;
platform::SleepFunction g_sleep = nullptr;
const platform::ModuleLoader* g_loader = nullptr;

// The loader used when none is installed; it goes straight to the system module functions.
const platform::ModuleLoader kProgramModules{
    platform::system::LoadProgramModule,
    platform::system::FindModuleSymbol,
    platform::system::FreeProgramModule,
};

const platform::ModuleLoader& Loader() { return g_loader ? *g_loader : kProgramModules; }

}  // namespace

namespace platform {

// The setters only store the pointer, and each entry point below reads it again on every call. A
// swap therefore applies from the next call on.
void SetDirect3DFactory(Direct3DFactory factory) { g_direct3d = factory; }
void SetDirectInputFactory(DirectInputFactory factory) { g_directInput = factory; }
void SetDirectSoundFactory(DirectSoundFactory factory) { g_directSound = factory; }
void SetClockSource(ClockSource clock) { g_clock = clock; }
void SetSleepFunction(SleepFunction sleep) { g_sleep = sleep; }
void SetModuleLoader(const ModuleLoader* loader) { g_loader = loader; }

}  // namespace platform

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    // The installed factory wins when it is set; otherwise the GL implementation makes the object.
    return (g_direct3d ? g_direct3d : platform::CreateGlDirect3D)(sdkVersion);
}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, IUnknown* outer) {
    return (g_directInput ? g_directInput : platform::CreateSystemDirectInput)(instance, version, iid, out, outer);
}

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** sound, IUnknown* outer) {
    return (g_directSound ? g_directSound : platform::CreateSdlDirectSound)(device, sound, outer);
}

std::int64_t SystemTime100ns() { return (g_clock ? g_clock : platform::system::MonotonicTime100ns)(); }

void Sleep(DWORD milliseconds) { (g_sleep ? g_sleep : platform::system::SleepMilliseconds)(milliseconds); }

HMODULE LoadLibraryA(LPCSTR fileName) {
    // The error text is cleared before loading, so ModuleLoadErrorText describes only this call.
    // An installed loader that records no reason leaves it empty.
    platform::system::ModuleLoadError().clear();
    return Loader().load(fileName);
}
const char* ModuleLoadErrorText() { return platform::system::ModuleLoadError().c_str(); }
// GetProcAddress and FreeLibrary do not clear the load error, so it keeps the result of the last
// LoadLibraryA.
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return Loader().find(module, name); }
BOOL FreeLibrary(HMODULE module) { return Loader().free(module); }
