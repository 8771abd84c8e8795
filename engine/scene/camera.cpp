#include "engine/scene/scene.h"

ObjectHandle AddCamera() {
    EngineRecord& e = EngineState;
    ObjectList<Camera>& cameras = *e.CameraList;

    // Walking all cameras also leaves the cursor on the last, so the new
    // camera is appended.
    cameras.Rewind();
    for (Camera* c = cameras.Advance(); c; c = cameras.Advance()) c->active = 0;

    Camera* camera = cameras.InsertAfterCursor();
    camera->fovDegrees = 45.0f;
    camera->nearPlane = 1.0f;
    camera->farPlane = 1000.0f;
    camera->kind = KindCamera;

    e.Device->GetViewport(&e.Viewport);
    e.ViewportWidth = std::int32_t(e.Viewport.Width);
    e.ViewportHeight = std::int32_t(e.Viewport.Height);

    const float aspect = float(double(e.ViewportWidth) / double(e.ViewportHeight));
    const float fov = float(camera->fovDegrees * kDegreeFactor);
    D3DXMatrixPerspectiveFovLH(&camera->projection, fov, aspect, camera->nearPlane, camera->farPlane);
    e.Device->SetTransform(D3DTS_PROJECTION, &camera->projection);

    camera->eye = {0.0f, 0.0f, 0.0f};
    camera->lookAt = {0.0f, 0.0f, 1.0f};
    camera->up = {0.0f, 1.0f, 0.0f};
    camera->active = 1;
    D3DXMatrixLookAtLH(&camera->view, &camera->eye, &camera->lookAt, &camera->up);
    e.Device->SetTransform(D3DTS_VIEW, &camera->view);
    return HandleOf(camera);
}
