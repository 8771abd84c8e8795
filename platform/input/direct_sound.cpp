// The sound object: present when SDL has an audio output device.
#include "platform/dsound.h"
#include "platform/input/sdl_subsystem.h"
#include "platform/seams.h"

namespace platform::input {
namespace {

class SdlDirectSound final : public RefCounted<IDirectSound8> {
public:
    // False when SDL has no audio driver or its driver lists no output.
    bool HasOutput() const { return audio_.started() && SDL_GetNumAudioDevices(0) > 0; }

    // Nothing plays, so any of the three levels is granted.
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (!window || level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) return E_INVALIDARG;
        return S_OK;
    }

private:
    SdlSubsystem audio_{SDL_INIT_AUDIO};
};

}  // namespace
}  // namespace platform::input

namespace platform {

// No device is the usual case on servers and in CI: a quiet DSERR_NODRIVER,
// and the audio subsystem started for the check is given back.
HRESULT CreateSdlDirectSound(const GUID*, IDirectSound8** sound, IUnknown* outer) {
    if (!sound) return E_INVALIDARG;
    *sound = nullptr;
    if (outer) return E_INVALIDARG;
    auto* object = new input::SdlDirectSound();
    if (!object->HasOutput()) {
        object->Release();
        return DSERR_NODRIVER;
    }
    *sound = object;
    return S_OK;
}

}  // namespace platform
