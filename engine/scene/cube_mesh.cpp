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

constexpr DWORD kCloneOptions = D3DXMESH_MANAGED | D3DXMESH_32BIT;
static_assert(kCloneOptions == 545);
constexpr D3DCOLOR kVertexWhite = 0x00FFFFFF;

// Colours and texture coordinates of the cloned box; positions and normals
// stay as the box has them.
void PaintCube(ID3DXMesh* mesh) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (mesh->GetVertexBuffer(&buffer) != S_OK || buffer == nullptr) return;
    void* data = nullptr;
    const DWORD count = mesh->GetNumVertices();
    if (buffer->Lock(0, 0, &data, 0) == S_OK && data && buffer->GetSize() >= count * sizeof(CubeVertex)) {
        auto* vertices = static_cast<CubeVertex*>(data);
        for (DWORD i = 0; i < 24 && i < count; ++i) {
            vertices[i].diffuse = kVertexWhite;
            vertices[i].u = CubeTexCoords[i][0];
            vertices[i].v = CubeTexCoords[i][1];
        }
    }
    if (data) buffer->Unlock();
    buffer->Release();
}

}  // namespace

ObjectHandle AddCubeMesh() {
    EngineRecord& e = EngineState;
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
        buffer->GetSize() >= count * stride)
        D3DXComputeBoundingBox(static_cast<const D3DXVECTOR3*>(data), count, stride, &mesh->boundsMin,
                               &mesh->boundsMax);
    if (data) buffer->Unlock();
    buffer->Release();
    return 1;
}
