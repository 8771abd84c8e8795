// The sound object. Nothing plays sound, so nothing is opened for it: not
// an audio device, not even SDL's audio subsystem (which connects to the
// sound server, a cost at start-up and a device held for nothing). The
// object always exists and grants any of the three cooperative levels.
#include "platform/dsound.h"
#include "platform/ref_counted.h"
#include "platform/seams.h"

namespace platform::input {
namespace {

class SilentDirectSound final : public RefCounted<IDirectSound8> {
public:
    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        if (!window || level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) return E_INVALIDARG;
        return S_OK;
    }
};

}  // namespace
}  // namespace platform::input

namespace platform {

HRESULT CreateSdlDirectSound(const GUID*, IDirectSound8** sound, IUnknown* outer) {
    if (!sound) return E_INVALIDARG;
    *sound = nullptr;
    if (outer) return E_INVALIDARG;
    *sound = new input::SilentDirectSound();
    return S_OK;
}

}  // namespace platform
