#include "engine/scene/scene.h"

namespace {
constexpr int kMaxLayer = 10;
}

ObjectHandle AddTexture(int width, int height) { return AddTextureLevels(width, height, 0); }

ObjectHandle AddTextureLevels(int width, int height, int mipLevels) {
    EngineRecord& e = EngineState;
    Texture* texture = e.TextureList->InsertAfterCursor();
    texture->material.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    texture->material.Emissive = {1.0f, 1.0f, 1.0f, 0.0f};

    if (D3DXCreateTexture(e.Device, UINT(width), UINT(height), UINT(mipLevels), 0, D3DFMT_A8R8G8B8,
                          D3DPOOL_MANAGED, &texture->texture) != S_OK ||
        texture->texture == nullptr) {
        e.TextureList->RemoveAtCursor(false);
        e.LastStatus = StatusTextureRefused;
        return 0;
    }
    D3DSURFACE_DESC desc{};
    texture->texture->GetLevelDesc(0, &desc);
    texture->format = std::int32_t(desc.Format);
    texture->height = std::int32_t(desc.Height);
    texture->width = std::int32_t(desc.Width);
    return HandleOf(texture);
}

int SetMeshTexture(ObjectHandle mesh, ObjectHandle texture) { return SetMeshLayerTexture(mesh, texture, 0); }

namespace {

int BindLayer(Mesh& mesh, ObjectHandle texture, int layer) {
    const int n = mesh.layers.Count();
    if (n == layer + 1) {
        mesh.layers.SeekIndex(layer)->texture = texture;
        return 1;
    }
    if (n == layer) {
        mesh.layers.SeekIndex(n - 1);
        mesh.layers.InsertAfterCursor()->texture = texture;
        return 1;
    }
    if (n < layer) return 0;  // layers cannot be skipped
    return 1;                 // an earlier layer keeps its texture
}

int ClearLayer(Mesh& mesh, int layer) {
    const int n = mesh.layers.Count();
    if (layer >= n) return 1;
    mesh.layers.SeekIndex(layer)->texture = 0;
    // The last remaining layer stays, empty.
    if (n > 1) mesh.layers.RemoveAtCursor(true);
    return 1;
}

}  // namespace

int SetMeshLayerTexture(ObjectHandle mesh, ObjectHandle texture, int layer) {
    EngineRecord& e = EngineState;
    if (layer < 0 || layer > kMaxLayer) return 0;
    if (texture != 0) {
        if (ResolveHandle(e.TextureList.get(), texture) == nullptr) return 0;
        Mesh* m = ResolveHandle(e.MeshList.get(), mesh);
        return m ? BindLayer(*m, texture, layer) : 0;
    }
    Mesh* m = ResolveHandle(e.MeshList.get(), mesh);
    return m ? ClearLayer(*m, layer) : 0;
}
