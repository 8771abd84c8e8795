/*
 * Builds and keeps the projection and view matrices of the cameras in CameraList, and puts them on
 * the device only for a camera whose active flag is 1. AddCamera clears that flag on every other
 * camera, appends the new one with default settings, and stores the viewport size in EngineState;
 * BuildProjection later reads that stored size. The setters check the new value before storing it
 * and rebuild only the matrix that value feeds. When a camera is taken away, ActivateNewestCamera
 * gives the device the last camera in the list, or identity transforms if none is left.
 */
#include <cmath>

#include "engine/core/core.h"
#include "engine/scene/scene.h"

namespace {

// The aspect of the viewport, as AddCamera has always divided it; an empty
// viewport counts as square.
float ViewportAspect() {
    const EngineRecord& e = EngineState;
    if (e.ViewportHeight <= 0) return 1.0f;
    return float(double(e.ViewportWidth) / double(e.ViewportHeight));
}

void BuildProjection(Camera& camera) {
    const float fov = float(camera.fovDegrees * kDegreeFactor);
    // The aspect comes from the viewport size stored by the last AddCamera, not from a fresh
    // query; for example, 800 by 600 gives 1.333.
    D3DXMatrixPerspectiveFovLH(&camera.projection, fov, ViewportAspect(), camera.nearPlane, camera.farPlane);
    // An inactive camera still keeps its matrix up to date, so ActivateNewestCamera can later put
    // it on the device as it stands.
    if (camera.active) EngineState.Device->SetTransform(D3DTS_PROJECTION, &camera.projection);
}

void BuildView(Camera& camera) {
    D3DXMatrixLookAtLH(&camera.view, &camera.eye, &camera.lookAt, &camera.up);
    if (camera.active) EngineState.Device->SetTransform(D3DTS_VIEW, &camera.view);
}

// Whether an eye at eye looking at lookAt, up being up, sees anything: it
// needs a direction, and one that is not along up (the view's x axis is
// the cross product of the two).
bool HasView(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& up) {
    const double zx = double(lookAt.x) - eye.x, zy = double(lookAt.y) - eye.y, zz = double(lookAt.z) - eye.z;
    // This is the cross product of up and the view direction. With the eye at the origin, lookAt
    // (0,1,0) and up (0,1,0), every term is 0, so the view is refused.
    const double cx = up.y * zz - up.z * zy, cy = up.z * zx - up.x * zz, cz = up.x * zy - up.y * zx;
    const double direction = std::sqrt(zx * zx + zy * zy + zz * zz);
    const double upLength = std::sqrt(double(up.x) * up.x + double(up.y) * up.y + double(up.z) * up.z);
    // The tolerance scales with both lengths, so the test does not depend on units. When the eye
    // and lookAt are the same point, direction is 0 and 0 > 0 fails.
    return std::sqrt(cx * cx + cy * cy + cz * cz) > 1e-6 * direction * upLength;
}

}  // namespace

ObjectHandle AddCamera() {
    EngineRecord& e = EngineState;
    if (!DisplayOpen()) return 0;
    ObjectList<Camera>& cameras = *e.CameraList;

    // Walking all cameras also leaves the cursor on the last, so the new
    // camera is appended.
    cameras.Rewind();
    // Only the new camera ends up with active set to 1.
    for (Camera* c = cameras.Advance(); c; c = cameras.Advance()) c->active = 0;

    Camera* camera = cameras.InsertAfterCursor();
    camera->fovDegrees = 45.0f;
    camera->nearPlane = 1.0f;
    camera->farPlane = 1000.0f;
    camera->kind = KindCamera;

    // The viewport is read again on each add and stored, so later projections use this size.
    e.Device->GetViewport(&e.Viewport);
    e.ViewportWidth = std::int32_t(e.Viewport.Width);
    e.ViewportHeight = std::int32_t(e.Viewport.Height);

    const float aspect = float(double(e.ViewportWidth) / double(e.ViewportHeight));
    const float fov = float(camera->fovDegrees * kDegreeFactor);
    D3DXMatrixPerspectiveFovLH(&camera->projection, fov, aspect, camera->nearPlane, camera->farPlane);
    e.Device->SetTransform(D3DTS_PROJECTION, &camera->projection);

    // The camera starts at the origin, looking along +z with y up; this setup passes HasView.
    camera->eye = {0.0f, 0.0f, 0.0f};
    camera->lookAt = {0.0f, 0.0f, 1.0f};
    camera->up = {0.0f, 1.0f, 0.0f};
    camera->active = 1;
    D3DXMatrixLookAtLH(&camera->view, &camera->eye, &camera->lookAt, &camera->up);
    e.Device->SetTransform(D3DTS_VIEW, &camera->view);
    return HandleOf(camera);
}

int SetCameraPosition(ObjectHandle handle, float x, float y, float z) {
    Camera* camera = ResolveHandle(EngineState.CameraList.get(), handle);
    const D3DXVECTOR3 eye(x, y, z);
    // A refused position leaves the camera and the device unchanged.
    if (camera == nullptr || !HasView(eye, camera->lookAt, camera->up)) return 0;
    camera->eye = eye;
    BuildView(*camera);
    return 1;
}

int SetCameraLookAt(ObjectHandle handle, float x, float y, float z) {
    Camera* camera = ResolveHandle(EngineState.CameraList.get(), handle);
    const D3DXVECTOR3 lookAt(x, y, z);
    if (camera == nullptr || !HasView(camera->eye, lookAt, camera->up)) return 0;
    camera->lookAt = lookAt;
    BuildView(*camera);
    return 1;
}

int SetCameraFieldOfView(ObjectHandle handle, float degrees) {
    Camera* camera = ResolveHandle(EngineState.CameraList.get(), handle);
    // Written as a negated range test, so NaN is rejected as well.
    if (camera == nullptr || !(degrees > 0.0f && degrees < 180.0f)) return 0;
    camera->fovDegrees = degrees;
    BuildProjection(*camera);
    return 1;
}

void ActivateNewestCamera() {
    EngineRecord& e = EngineState;
    Camera* newest = nullptr;
    e.CameraList->Rewind();
    // AddCamera appends, so the last camera in the list is the newest.
    for (Camera* c = e.CameraList->Advance(); c; c = e.CameraList->Advance()) newest = c;
    if (newest) {
        newest->active = 1;
        e.Device->SetTransform(D3DTS_PROJECTION, &newest->projection);
        e.Device->SetTransform(D3DTS_VIEW, &newest->view);
        return;
    }
    // No camera left: the transforms a device starts with.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    e.Device->SetTransform(D3DTS_PROJECTION, &identity);
    e.Device->SetTransform(D3DTS_VIEW, &identity);
}
