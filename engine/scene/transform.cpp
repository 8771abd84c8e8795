/*
 * Positions, turns, scales and rotates meshes and lights found by handle. The mesh list is tried
 * first, then the light list, and 0 means neither matched. A mesh's world matrix is rebuilt by
 * UpdateMeshWorld from its absolute rotation, its accumulated turn and its scale. Its position
 * lives in row 4, which is kept through each rebuild.
 */
#include "engine/scene/scene.h"
#include "engine/scene/scene_internal.h"

namespace {

// Angles are given per 1/60 second; the frame time scales them.
float Scaled(float angle) { return float(double(angle) * 60.0 * double(EngineState.FrameSeconds)); }

float Radians(float degrees) { return float(double(degrees) * kDegreeFactor); }

}  // namespace

int SetObjectPosition(ObjectHandle handle, float x, float y, float z) {
    EngineRecord& e = EngineState;
    if (Mesh* mesh = ResolveHandle(e.MeshList.get(), handle)) {
        // Only row 4 is written, so the rotation and scale stay as they are.
        mesh->world._41 = x;
        mesh->world._42 = y;
        mesh->world._43 = z;
        return 1;
    }
    if (Light* light = ResolveHandle(e.LightList.get(), handle)) {
        PlaceLight(*light, x, y, z);
        return 1;
    }
    return 0;
}

int TurnObject(ObjectHandle handle, float yaw, float pitch, float roll) {
    EngineRecord& e = EngineState;
    // Before any frame time is known, or if it is NaN, a turn does nothing and returns 0.
    if (!(e.FrameSeconds > 0.0f)) return 0;
    const float dYaw = Scaled(yaw), dPitch = Scaled(pitch), dRoll = Scaled(roll);
    if (Mesh* mesh = ResolveHandle(e.MeshList.get(), handle)) {
        mesh->turn.x = mesh->turn.x + dYaw;
        mesh->turn.y = mesh->turn.y + dPitch;
        mesh->turn.z = mesh->turn.z + dRoll;
        UpdateMeshWorld(*mesh);
        return 1;
    }
    if (Light* light = ResolveHandle(e.LightList.get(), handle)) {
        // Lights turn by yaw and pitch only, so roll is dropped.
        TurnLight(*light, dYaw, dPitch);
        return 1;
    }
    return 0;
}

int SetObjectScale(ObjectHandle handle, float x, float y, float z) {
    // Only meshes have a scale; a light handle returns 0.
    Mesh* mesh = ResolveHandle(EngineState.MeshList.get(), handle);
    if (mesh == nullptr) return 0;
    mesh->scale = {x, y, z};
    UpdateMeshWorld(*mesh);
    return 1;
}

int SetObjectRotation(ObjectHandle handle, float yaw, float pitch, float roll) {
    EngineRecord& e = EngineState;
    // The turns so far are forgotten: the object then faces exactly as told,
    // and later turns go on from there.
    if (Mesh* mesh = ResolveHandle(e.MeshList.get(), handle)) {
        mesh->rotation = {yaw, pitch, roll};
        mesh->turn = {0.0f, 0.0f, 0.0f};
        UpdateMeshWorld(*mesh);
        return 1;
    }
    if (Light* light = ResolveHandle(e.LightList.get(), handle)) {
        light->turnYaw = 0.0f;
        light->turnPitch = 0.0f;
        // These are absolute angles in degrees, not scaled by frame time.
        TurnLight(*light, yaw, pitch);
        return 1;
    }
    return 0;
}

void UpdateMeshWorld(Mesh& mesh) {
    // The matrix builders below overwrite the whole matrix, so the position is saved first.
    const float x = mesh.world._41, y = mesh.world._42, z = mesh.world._43;

    // Rebuilt from the accumulated angles every time, never multiplied onto
    // the previous matrix, so no error builds up.
    D3DXMATRIX turn;
    D3DXMatrixRotationYawPitchRoll(&turn, Radians(mesh.turn.x), Radians(mesh.turn.y), Radians(mesh.turn.z));
    D3DXMatrixRotationYawPitchRoll(&mesh.world, Radians(mesh.rotation.x), Radians(mesh.rotation.y),
                                   Radians(mesh.rotation.z));
    // With row vectors, a vertex is turned first and then rotated; the scaling multiplied next is
    // applied before both.
    D3DXMatrixMultiply(&mesh.world, &turn, &mesh.world);
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, mesh.scale.x, mesh.scale.y, mesh.scale.z);
    D3DXMatrixMultiply(&mesh.world, &scale, &mesh.world);

    mesh.world._41 = x;
    mesh.world._42 = y;
    mesh.world._43 = z;
}
