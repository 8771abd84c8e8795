#include <cstring>

#include "engine/render/render.h"

namespace {

// Specular highlights are on when the power's bit pattern is not zero
// (-0.0 included).
DWORD SpecularFor(const D3DMATERIAL9& material) {
    std::uint32_t bits;
    std::memcpy(&bits, &material.Power, sizeof bits);
    return bits != 0 ? 1 : 0;
}

void DrawUntextured(Mesh& m, DWORD subset, bool setDepth) {
    IDirect3DDevice9* d = EngineState.Device;
    d->SetRenderState(D3DRS_SPECULARENABLE, SpecularFor(m.material));
    d->SetTexture(0, nullptr);
    d->SetMaterial(&m.material);
    if (setDepth) d->SetRenderState(D3DRS_ZENABLE, 1);
    m.mesh->DrawSubset(subset);
}

void DrawLayers(Mesh& m) {
    IDirect3DDevice9* d = EngineState.Device;
    DWORD subset = 0;
    m.layers.Rewind();
    for (MeshLayer* layer = m.layers.Advance(); layer; layer = m.layers.Advance(), ++subset) {
        // A layer without a texture among textured ones draws its subset
        // with the mesh's own material.
        if (layer->texture == 0) {
            DrawUntextured(m, subset, false);
            continue;
        }
        Texture* t = reinterpret_cast<Texture*>(layer->texture);
        d->SetRenderState(D3DRS_SPECULARENABLE, SpecularFor(t->material));
        d->SetTexture(0, t->texture);
        d->SetMaterial(&t->material);
        m.mesh->DrawSubset(subset);
    }
}

}  // namespace

void RenderMesh(Mesh& m) {
    if (m.mesh == nullptr) return;
    IDirect3DDevice9* d = EngineState.Device;
    d->SetRenderState(D3DRS_COLORVERTEX, 1);
    d->SetTransform(D3DTS_WORLD, &m.world);
    // The layer under the cursor decides: no texture there draws the whole
    // mesh once, untextured.
    const MeshLayer* current = m.layers.Current();
    if (current == nullptr || current->texture == 0) DrawUntextured(m, 0, true);
    else DrawLayers(m);
}

void RenderMeshes() {
    ObjectList<Mesh>& meshes = *EngineState.MeshList;
    meshes.Rewind();
    for (Mesh* m = meshes.Advance(); m; m = meshes.Advance()) RenderMesh(*m);
}
