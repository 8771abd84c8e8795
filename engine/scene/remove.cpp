// RemoveObject: a mesh, light, camera or texture taken out of its list, with
// what it holds released. The record's storage stays with its list until
// the display is closed (ObjectList::RetireAtCursor), so the handle the
// program may still hold names nothing: every command given it returns 0.
#include "engine/scene/scene.h"
#include "engine/scene/scene_internal.h"

namespace {

void RemoveMesh(ObjectList<Mesh>& meshes, Mesh& mesh) {
    if (mesh.mesh) mesh.mesh->Release();
    mesh.mesh = nullptr;
    meshes.RetireAtCursor(false);
}

void RemoveLight(ObjectList<Light>& lights, Light& light) {
    // Off on the device, so its index is free for the next light.
    EngineState.Device->LightEnable(DWORD(light.index), FALSE);
    lights.RetireAtCursor(false);
}

void RemoveCamera(ObjectList<Camera>& cameras, Camera& camera) {
    const bool wasActive = camera.active == 1;
    cameras.RetireAtCursor(false);
    if (wasActive) ActivateNewestCamera();
}

// Every mesh layer that shows the texture is left without one; the layers
// keep their places, so every other layer still draws its own subset. Each
// mesh's layer cursor (which picks the kind of draw) stays where it was.
void TakeOffMeshes(ObjectHandle texture) {
    ObjectList<Mesh>& meshes = *EngineState.MeshList;
    meshes.Rewind();
    for (Mesh* mesh = meshes.Advance(); mesh; mesh = meshes.Advance()) {
        const int cursor = mesh->layers.CursorIndex();
        mesh->layers.Rewind();
        for (MeshLayer* layer = mesh->layers.Advance(); layer; layer = mesh->layers.Advance())
            if (layer->texture == texture) layer->texture = 0;
        mesh->layers.SeekIndex(cursor);
    }
}

void RemoveTexture(ObjectList<Texture>& textures, Texture& texture) {
    TakeOffMeshes(HandleOf(&texture));
    if (texture.texture) texture.texture->Release();
    texture.texture = nullptr;
    textures.RetireAtCursor(false);
}

}  // namespace

int RemoveObject(ObjectHandle handle) {
    EngineRecord& e = EngineState;
    if (Mesh* mesh = ResolveHandle(e.MeshList.get(), handle)) {
        RemoveMesh(*e.MeshList, *mesh);
        return 1;
    }
    if (Light* light = ResolveHandle(e.LightList.get(), handle)) {
        RemoveLight(*e.LightList, *light);
        return 1;
    }
    if (Camera* camera = ResolveHandle(e.CameraList.get(), handle)) {
        RemoveCamera(*e.CameraList, *camera);
        return 1;
    }
    if (Texture* texture = ResolveHandle(e.TextureList.get(), handle)) {
        RemoveTexture(*e.TextureList, *texture);
        return 1;
    }
    return 0;
}
