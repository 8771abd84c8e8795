#include <cstring>
#include <string>

#include "engine/core/core.h"
#include "engine/scene/scene.h"
#include "platform/d3dx9.h"

namespace {

constexpr int kMaxLayer = 10;

std::string& TextureError() {
    static std::string text;
    return text;
}

// Fills a new Texture, the record under the TextureList cursor, with what
// make gives; a refused texture takes the record out again. 0 then.
template <class Make>
ObjectHandle FillTexture(Texture* texture, Make make) {
    EngineRecord& e = EngineState;
    if (make(&texture->texture) != S_OK || texture->texture == nullptr) {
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

// D3DX leaves a new texture's texels as the device makes them (zero:
// transparent black). Opaque white instead lets a texture that nothing has
// filled yet show the surface it lies on, where black would hide a mesh on
// a black background (the demo's cube while its clip cannot be decoded).
void FillOpaqueWhite(IDirect3DTexture9* texture) {
    const DWORD levels = texture->GetLevelCount();
    for (DWORD level = 0; level < levels; ++level) {
        D3DSURFACE_DESC desc{};
        D3DLOCKED_RECT locked{};
        if (texture->GetLevelDesc(level, &desc) != S_OK) continue;
        if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) continue;
        if (texture->LockRect(level, &locked, nullptr, 0) != S_OK || locked.pBits == nullptr) continue;
        for (UINT y = 0; y < desc.Height; ++y)
            std::memset(static_cast<BYTE*>(locked.pBits) + std::size_t(y) * locked.Pitch, 0xFF,
                        std::size_t(desc.Width) * 4);
        texture->UnlockRect(level);
    }
}

}  // namespace

ObjectHandle AddTexture(int width, int height) { return AddTextureLevels(width, height, 0); }

ObjectHandle AddTextureLevels(int width, int height, int mipLevels) {
    EngineRecord& e = EngineState;
    if (!DisplayOpen()) return 0;
    Texture* texture = e.TextureList->InsertAfterCursor();
    // Full brightness whatever the lights: what the video shows.
    texture->material.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    texture->material.Emissive = {1.0f, 1.0f, 1.0f, 0.0f};
    const ObjectHandle made = FillTexture(texture, [&](IDirect3DTexture9** made) {
        return D3DXCreateTexture(e.Device, UINT(width), UINT(height), UINT(mipLevels), 0, D3DFMT_A8R8G8B8,
                                 D3DPOOL_MANAGED, made);
    });
    if (made) FillOpaqueWhite(texture->texture);
    return made;
}

ObjectHandle AddTextureFromFile(const char* fileName) {
    EngineRecord& e = EngineState;
    if (!DisplayOpen()) {
        TextureError() = "no display is open";
        return 0;
    }
    Texture* texture = e.TextureList->InsertAfterCursor();
    // Lit like the surface it lies on: the vertex colour and the lights
    // shade the picture, the lights' ambient part keeps the dark side seen.
    texture->material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    texture->material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    const ObjectHandle made = FillTexture(texture, [&](IDirect3DTexture9** made) {
        return D3DXCreateTextureFromFileExA(e.Device, fileName, D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_FILTER_TRIANGLE, 0,
                                            nullptr, nullptr, made);
    });
    TextureError() = made ? "" : platform::d3dx::FileLoadErrorText();
    return made;
}

const char* GetTextureErrorText() { return TextureError().c_str(); }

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
