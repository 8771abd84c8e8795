#include <cmath>

#include "engine/core/core.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_internal.h"

namespace {

D3DLIGHTTYPE LightTypeOf(int type) {
    switch (type) {
        case 2: return D3DLIGHT_POINT;
        case 3: return D3DLIGHT_SPOT;
        default: return D3DLIGHT_DIRECTIONAL;
    }
}

// pi as the 32-bit float the light turn has always used.
constexpr float kPi = 3.1415927f;

// The smallest device index from 1 up that no other light uses. Until a
// light is removed that is the number of lights, the new one included; a
// removed light's index is taken again, so that no two lights share one.
// The list's cursor stays where it is.
bool IndexTaken(ObjectList<Light>& lights, std::int32_t index) {
    lights.Rewind();
    for (const Light* l = lights.Advance(); l; l = lights.Advance())
        if (l->index == index) return true;
    return false;
}

std::int32_t FreeLightIndex(ObjectList<Light>& lights) {
    const int cursor = lights.CursorIndex();
    std::int32_t index = 1;
    while (IndexTaken(lights, index)) ++index;
    lights.SeekIndex(cursor);
    return index;
}

float Channel(std::uint32_t color, int shift) { return float((color >> shift) & 0xFFu) / 255.0f; }

}  // namespace

ObjectHandle AddLight(int type) {
    EngineRecord& e = EngineState;
    if (!DisplayOpen()) return 0;
    // Inserted wherever the last scan of the list left its cursor.
    Light* light = e.LightList->InsertAfterCursor();
    D3DLIGHT9& l = light->light;
    l.Type = LightTypeOf(type);
    l.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Specular = {1.0f, 1.0f, 1.0f, 0.0f};
    l.Ambient = {0.1f, 0.1f, 0.1f, 0.0f};
    l.Position = {0.0f, 0.0f, 0.0f};
    l.Range = 1000.0f;
    l.Attenuation0 = 1.0f;
    light->index = FreeLightIndex(*e.LightList);
    light->kind = KindLight;

    const D3DXVECTOR3 diagonal(1.0f, 1.0f, 1.0f);
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &diagonal);
    l.Direction = direction;

    e.Device->SetLight(DWORD(light->index), &l);
    e.Device->LightEnable(DWORD(light->index), TRUE);
    return HandleOf(light);
}

void PlaceLight(Light& light, float x, float y, float z) {
    light.light.Position = {x, y, z};
    EngineState.Device->SetLight(DWORD(light.index), &light.light);
}

void TurnLight(Light& light, float yawDelta, float pitchDelta) {
    light.turnYaw = light.turnYaw + yawDelta;
    light.turnPitch = light.turnPitch + pitchDelta;
    const double yaw = double(light.turnYaw) * double(kPi) / 180.0;
    const double pitch = double(light.turnPitch) * double(kPi) / 180.0;
    const D3DXVECTOR3 aim(float(std::cos(pitch) * std::sin(yaw)), float(std::sin(pitch)),
                          float(std::cos(pitch) * std::cos(yaw)));
    D3DXVECTOR3 direction;
    D3DXVec3Normalize(&direction, &aim);
    light.light.Direction = direction;
    EngineState.Device->SetLight(DWORD(light.index), &light.light);
}

int SetLightColor(ObjectHandle handle, std::uint32_t color) {
    Light* light = ResolveHandle(EngineState.LightList.get(), handle);
    if (light == nullptr) return 0;
    // Alpha 0, as AddLight's colours have it.
    const float r = Channel(color, 16), g = Channel(color, 8), b = Channel(color, 0);
    light->light.Diffuse = {r, g, b, 0.0f};
    light->light.Specular = {r, g, b, 0.0f};
    light->light.Ambient = {r * 0.1f, g * 0.1f, b * 0.1f, 0.0f};
    EngineState.Device->SetLight(DWORD(light->index), &light->light);
    return 1;
}
