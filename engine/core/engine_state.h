// EngineState: the engine's one global record (StatusCode and its values
// are in <cube/engine.h>).
//
// Every member is zero at program start; InitEngine gives the start values.
// The engine owns every list and every record in them until RemoveObject or
// CloseDisplay releases them.
#pragma once

#include <cube/engine.h>

#include <cstdint>
#include <memory>

#include "engine/core/font.h"
#include "engine/core/object_list.h"
#include "engine/render/text_item.h"
#include "engine/scene/scene_records.h"
#include "platform/d3d9.h"
#include "platform/dinput.h"
#include "platform/dsound.h"

struct EngineRecord {
    // System objects and handles.
    IDirect3D9* Direct3D;
    IDirect3DDevice9* Device;
    HWND DisplayWindow;
    D3DPRESENT_PARAMETERS PresentParams;
    IDirectInput8A* DirectInput;
    IDirectInputDevice8A* Keyboard;
    IDirectInputDevice8A* Mouse;
    IDirectInputDevice8A* Joystick;
    IDirectSound8* DirectSound;

    // Input state.
    std::int8_t KeyState[257];  // by DirectInput key code; 256 is never filled
    DIMOUSESTATE MouseState;
    DIJOYSTATE JoystickState;

    // Object lists; absent until InitEngine.
    std::unique_ptr<ObjectList<Mesh>> MeshList;
    std::unique_ptr<ObjectList<Texture>> TextureList;
    std::unique_ptr<ObjectList<Camera>> CameraList;
    std::unique_ptr<ObjectList<Light>> LightList;
    std::unique_ptr<ObjectList<Font>> FontList;
    std::unique_ptr<ObjectList<TextItem>> TextItemList;

    // Status and flags.
    StatusCode LastStatus;
    std::int32_t CheckHandles;
    HRESULT DeviceLost;  // result of the last Present or of the reset after it

    // Timing.
    float FrameSeconds;
    std::int64_t LastPresentTime;  // 100 ns units
    float FpsElapsed;
    std::int32_t FpsCount;
    std::int32_t FramesPerSecond;

    // Display.
    std::int32_t ViewportWidth;
    std::int32_t ViewportHeight;
    D3DVIEWPORT9 Viewport;
    D3DCOLOR ClearColor;

    // Text defaults.
    ObjectHandle TextFont;
    std::uint32_t TextColor;
    std::int32_t TextAlignment;
    float TextAngle;
    float TextScaleX;
    float TextScaleY;
    float TextDepth;
};

// Never destroyed: every record, and every object a record holds, lives
// until the process ends and stays reachable to the very end (leak checkers
// then see process-lifetime objects, not leaks).
extern EngineRecord& EngineState;
