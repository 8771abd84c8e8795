// Test helpers: a recording device to draw on, and a snapshot of every
// device state a sprite could touch, for before/after comparisons.
#pragma once

#include <memory>
#include <vector>

#include "platform/recording/recording_device.h"

namespace text_test {

inline platform::recording::RecordingDevice* MakeRecordingDevice(
    const std::shared_ptr<platform::recording::CallLog>& log) {
    return new platform::recording::RecordingDevice(log, platform::recording::WindowedParams());
}

struct DeviceState {
    std::vector<DWORD> render, stage, sampler;
    DWORD fvf = 0;
    IDirect3DTexture9* texture = nullptr;
    bool operator==(const DeviceState&) const = default;
};

inline DeviceState Snapshot(IDirect3DDevice9* device) {
    DeviceState s;
    // Every state number, not only the ones the sprite is known to set.
    for (DWORD i = 0; i < 256; ++i) {
        DWORD v = 0xDEADBEEF;
        device->GetRenderState(D3DRENDERSTATETYPE(i), &v);
        s.render.push_back(v);
    }
    for (DWORD i = 0; i < 32; ++i) {
        DWORD v = 0xDEADBEEF;
        device->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(i), &v);
        s.stage.push_back(v);
    }
    for (DWORD i = 0; i < 16; ++i) {
        DWORD v = 0xDEADBEEF;
        device->GetSamplerState(0, D3DSAMPLERSTATETYPE(i), &v);
        s.sampler.push_back(v);
    }
    device->GetFVF(&s.fvf);
    device->GetTexture(0, &s.texture);
    if (s.texture != nullptr) s.texture->Release();  // compared by address only
    return s;
}

inline DWORD RenderState(IDirect3DDevice9* device, D3DRENDERSTATETYPE state) {
    DWORD v = 0xDEADBEEF;
    device->GetRenderState(state, &v);
    return v;
}

}  // namespace text_test
