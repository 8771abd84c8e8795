#include <cmath>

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

}  // namespace

ObjectHandle AddLight(int type) {
    EngineRecord& e = EngineState;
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
    light->index = e.LightList->Count();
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
