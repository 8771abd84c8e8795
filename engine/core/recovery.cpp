/*
 * Brings the device back after a failed Present. It turns off multisampling, pauses, lets the
 * fonts give up their device resources and resets the device. It then restores the active camera's
 * viewport and matrices, re-sets and enables every light, restores the fonts and reapplies the
 * default states. It expects InitEngine's lists and the device to exist.
 */
#include "engine/core/core.h"
#include "engine/scene/scene.h"
#include "platform/system.h"

namespace {

constexpr DWORD kRecoveryPauseMs = 100;

void RestoreActiveCamera() {
    EngineRecord& e = EngineState;
    ObjectList<Camera>& cameras = *e.CameraList;
    cameras.Rewind();
    Camera* camera = cameras.Advance();
    while (camera && camera->active != 1) camera = cameras.Advance();
    if (camera == nullptr) return;

    e.Device->SetViewport(&e.Viewport);
    e.ViewportWidth = std::int32_t(e.Viewport.Width);
    e.ViewportHeight = std::int32_t(e.Viewport.Height);
    const float fov = float(camera->fovDegrees * kDegreeFactor);
    // The aspect comes from the stored viewport; for example, 800 by 600 gives 1.333.
    const float aspect = float(double(e.ViewportWidth) / double(e.ViewportHeight));
    D3DXMatrixPerspectiveFovLH(&camera->projection, fov, aspect, camera->nearPlane, camera->farPlane);
    e.Device->SetTransform(D3DTS_PROJECTION, &camera->projection);
    D3DXMatrixLookAtLH(&camera->view, &camera->eye, &camera->lookAt, &camera->up);
    e.Device->SetTransform(D3DTS_VIEW, &camera->view);
}

}  // namespace

void RecoverDevice() {
    EngineRecord& e = EngineState;
    // This reset and every later one ask for a lockable back buffer without multisampling.
    e.PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    e.PresentParams.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    Sleep(kRecoveryPauseMs);

    // A Font whose objects could not be made has nothing to give up.
    e.FontList->Rewind();
    for (Font* f = e.FontList->Advance(); f; f = e.FontList->Advance()) {
        if (f->font) f->font->OnLostDevice();
        if (f->sprite) f->sprite->OnLostDevice();
    }

    e.DeviceLost = e.Device->Reset(&e.PresentParams);

    // The rest runs whatever the reset gave: a failed attempt is repeated on
    // the next frame.
    RestoreActiveCamera();

    e.LightList->Rewind();
    for (Light* l = e.LightList->Advance(); l; l = e.LightList->Advance()) {
        e.Device->SetLight(DWORD(l->index), &l->light);
        e.Device->LightEnable(DWORD(l->index), TRUE);
    }

    e.FontList->Rewind();
    for (Font* f = e.FontList->Advance(); f; f = e.FontList->Advance()) {
        if (f->font) f->font->OnResetDevice();
        if (f->sprite) f->sprite->OnResetDevice();
    }

    SetDefaultStates();
}
