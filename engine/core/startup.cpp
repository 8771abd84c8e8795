/*
 * Prepares EngineState for a display: empty lists, text defaults and timing, then the Direct3D,
 * DirectInput and DirectSound objects. It refuses while a display window exists. It returns a
 * status at the first object it cannot make, but a missing DirectSound is not an error.
 */
#include <cstring>

#include "engine/core/core.h"
#include "platform/system.h"

namespace {

template <class T>
void Recreate(std::unique_ptr<ObjectList<T>>& list) {
    // The old list, with every record and retired record in it, is destroyed before the new one is
    // made.
    list.reset();
    list = std::make_unique<ObjectList<T>>();
}

// The debug-information bit with the SDK version.
constexpr UINT kDirect3DVersion = 0x80000000u | D3D_SDK_VERSION;

}  // namespace

StatusCode InitEngine() {
    EngineRecord& e = EngineState;
    if (e.DisplayWindow != nullptr) return StatusWindowExists;

    Recreate(e.MeshList);
    Recreate(e.TextureList);
    Recreate(e.CameraList);
    Recreate(e.LightList);
    Recreate(e.TextItemList);
    Recreate(e.FontList);

    e.TextFont = 0;
    e.TextColor = 0xFFFFFFFFu;
    e.TextAlignment = 0;
    e.TextAngle = 0.0f;
    e.TextScaleX = 1.0f;
    e.TextScaleY = 1.0f;
    e.TextDepth = 0.0f;

    std::memset(e.KeyState, 0, sizeof e.KeyState);
    e.FrameSeconds = 0.016f;
    // Stamping the time now makes the first PresentFrame measure from start-up.
    e.LastPresentTime = ReadInterruptTime();
    e.CheckHandles = 1;

    // Direct3D is kept from an earlier start-up, unlike the input and sound objects.
    if (e.Direct3D == nullptr) e.Direct3D = Direct3DCreate9(kDirect3DVersion);
    if (e.Direct3D == nullptr) return StatusNoDirect3D;

    // A second start-up replaces the input and sound objects.
    if (e.DirectInput) e.DirectInput->Release();
    e.DirectInput = nullptr;
    if (DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                           reinterpret_cast<void**>(&e.DirectInput), nullptr) != S_OK) {
        e.DirectInput = nullptr;
        return StatusNoDepthBuffer;  // 3 doubles as "no DirectInput"
    }

    if (e.DirectSound) e.DirectSound->Release();
    e.DirectSound = nullptr;
    if (DirectSoundCreate8(nullptr, &e.DirectSound, nullptr) != S_OK) e.DirectSound = nullptr;
    return StatusOk;
}
