#include "engine/core/core.h"
#include "engine/scene/scene.h"

const float CubeTexCoords[24][2] = {
    {1, 1}, {0, 1}, {0, 0}, {1, 0},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},  //
    {0, 0}, {1, 0}, {1, 1}, {0, 1},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},  //
    {1, 1}, {0, 1}, {0, 0}, {1, 0},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},  //
};

namespace {

// The size of a vertex buffer in bytes; 0 when the device does not say.
UINT BufferBytes(IDirect3DVertexBuffer9* buffer) {
    D3DVERTEXBUFFER_DESC desc{};
    return buffer->GetDesc(&desc) == S_OK ? desc.Size : 0;
}

constexpr DWORD kCloneOptions = D3DXMESH_MANAGED | D3DXMESH_32BIT;
static_assert(kCloneOptions == 545);
constexpr D3DCOLOR kVertexWhite = 0x00FFFFFF;

// Hands the cube's vertices (at most 24) to edit, with their numbers,
// inside one lock of the vertex buffer.
template <class Edit>
void EditVertices(ID3DXMesh* mesh, Edit edit) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (mesh->GetVertexBuffer(&buffer) != S_OK || buffer == nullptr) return;
    void* data = nullptr;
    const DWORD count = mesh->GetNumVertices();
    if (buffer->Lock(0, 0, &data, 0) == S_OK && data && BufferBytes(buffer) >= count * sizeof(CubeVertex)) {
        auto* vertices = static_cast<CubeVertex*>(data);
        for (DWORD i = 0; i < 24 && i < count; ++i) edit(vertices[i], i);
    }
    if (data) buffer->Unlock();
    buffer->Release();
}

// Colours and texture coordinates of the cloned box; positions and normals
// stay as the box has them.
void PaintCube(ID3DXMesh* mesh) {
    EditVertices(mesh, [](CubeVertex& vertex, DWORD i) {
        vertex.diffuse = kVertexWhite;
        vertex.u = CubeTexCoords[i][0];
        vertex.v = CubeTexCoords[i][1];
    });
}

D3DCOLORVALUE ColourValue(std::uint32_t color) {
    auto channel = [color](int shift) { return float((color >> shift) & 0xFFu) / 255.0f; };
    return {channel(16), channel(8), channel(0), channel(24)};
}

}  // namespace

ObjectHandle AddCubeMesh() {
    EngineRecord& e = EngineState;
    if (!DisplayOpen()) return 0;
    Mesh* mesh = e.MeshList->InsertAfterCursor();
    mesh->scale = {1.0f, 1.0f, 1.0f};
    mesh->kind = KindMesh;
    mesh->layers.InsertAfterCursor();

    ID3DXMesh* box = nullptr;
    if (D3DXCreateBox(e.Device, 1.0f, 1.0f, 1.0f, &box, nullptr) == S_OK && box) {
        if (box->CloneMeshFVF(kCloneOptions, kCubeVertexFvf, e.Device, &mesh->mesh) != S_OK) mesh->mesh = nullptr;
        box->Release();
    }
    // A mesh that could not be made stays in the list without geometry; the
    // mesh pass passes it by.
    if (mesh->mesh) {
        PaintCube(mesh->mesh);
        D3DXComputeNormals(mesh->mesh, nullptr);
    }
    D3DXMatrixTranslation(&mesh->world, 0.0f, 0.0f, 0.0f);
    ComputeMeshBounds(HandleOf(mesh));
    return HandleOf(mesh);
}

int ComputeMeshBounds(ObjectHandle handle) {
    Mesh* mesh = ResolveHandle(EngineState.MeshList.get(), handle);
    if (mesh == nullptr) return 0;
    if (mesh->mesh == nullptr) return 1;
    const DWORD count = mesh->mesh->GetNumVertices();
    const DWORD stride = D3DXGetFVFVertexSize(mesh->mesh->GetFVF());
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (mesh->mesh->GetVertexBuffer(&buffer) != S_OK || buffer == nullptr) return 1;
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, D3DLOCK_READONLY) == S_OK && data && count > 0 &&
        BufferBytes(buffer) >= count * stride)
        D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(data), count, stride, &mesh->boundsMin,
                               &mesh->boundsMax);
    if (data) buffer->Unlock();
    buffer->Release();
    return 1;
}

int SetMeshColor(ObjectHandle handle, std::uint32_t color) {
    Mesh* mesh = ResolveHandle(EngineState.MeshList.get(), handle);
    if (mesh == nullptr) return 0;
    // The vertices carry the diffuse colour (the mesh pass lights with the
    // vertex colour); the material's ambient takes the lights' ambient part.
    mesh->material.Diffuse = ColourValue(color);
    mesh->material.Ambient = ColourValue(color);
    if (mesh->mesh) EditVertices(mesh->mesh, [color](CubeVertex& vertex, DWORD) { vertex.diffuse = color; });
    return 1;
}
