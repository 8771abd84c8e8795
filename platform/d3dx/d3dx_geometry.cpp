// Per-vertex normals from a mesh's faces, the bounding box of a vertex
// array, and the size of a vertex format.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/fvf_layout.h"

namespace {

struct Vec {
    double x = 0, y = 0, z = 0;
};

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

Vec ReadVec(const BYTE* at) {
    float f[3];
    std::memcpy(f, at, sizeof f);
    return {f[0], f[1], f[2]};
}

// The angle of a triangle at corner p between the edges to q and r.
double CornerAngle(const Vec& p, const Vec& q, const Vec& r) {
    const Vec e1 = Sub(q, p), e2 = Sub(r, p);
    const double lengths = Length(e1) * Length(e2);
    if (lengths == 0.0) return 0.0;
    return std::acos(std::clamp(Dot(e1, e2) / lengths, -1.0, 1.0));
}

std::vector<std::uint32_t> ReadIndices(IDirect3DIndexBuffer9* buffer, std::size_t count, HRESULT* result) {
    std::vector<std::uint32_t> indices(count);
    const bool wide = buffer->GetFormat() == D3DFMT_INDEX32;
    void* data = nullptr;
    *result = D3DERR_INVALIDCALL;
    if (buffer->GetSize() < count * (wide ? 4 : 2) || FAILED(buffer->Lock(0, 0, &data, D3DLOCK_READONLY))) return {};
    for (std::size_t i = 0; i < count; ++i) {
        if (wide) {
            std::memcpy(&indices[i], static_cast<BYTE*>(data) + i * 4, 4);
        } else {
            std::uint16_t narrow;
            std::memcpy(&narrow, static_cast<BYTE*>(data) + i * 2, 2);
            indices[i] = narrow;
        }
    }
    buffer->Unlock();
    *result = S_OK;
    return indices;
}

// Sums each face's unit normal into its three vertices, weighted by the
// face's angle at that vertex, so a vertex's normal does not depend on how
// the faces around it happen to be split. Faces share a normal only through
// a shared vertex index.
void AccumulateNormals(BYTE* vertices, const platform::FvfLayout& layout, DWORD numVertices,
                       const std::vector<std::uint32_t>& indices) {
    std::vector<Vec> sums(numVertices);
    auto position = [&](std::uint32_t v) { return ReadVec(vertices + std::size_t{v} * layout.size + layout.position); };
    for (std::size_t face = 0; face + 2 < indices.size(); face += 3) {
        const std::uint32_t i[3] = {indices[face], indices[face + 1], indices[face + 2]};
        if (i[0] >= numVertices || i[1] >= numVertices || i[2] >= numVertices) continue;
        const Vec p[3] = {position(i[0]), position(i[1]), position(i[2])};
        // Direct3D's front side: cross(p1 - p0, p2 - p0) points at the viewer
        // of a clockwise triangle.
        const Vec n = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
        const double length = Length(n);
        if (length == 0.0) continue;
        for (int k = 0; k < 3; ++k) {
            const double w = CornerAngle(p[k], p[(k + 1) % 3], p[(k + 2) % 3]) / length;
            sums[i[k]].x += n.x * w;
            sums[i[k]].y += n.y * w;
            sums[i[k]].z += n.z * w;
        }
    }
    for (DWORD v = 0; v < numVertices; ++v) {
        const double length = Length(sums[v]);
        const float normal[3] = {
            length > 0 ? static_cast<float>(sums[v].x / length) : 0.0f,
            length > 0 ? static_cast<float>(sums[v].y / length) : 0.0f,
            length > 0 ? static_cast<float>(sums[v].z / length) : 0.0f,
        };
        std::memcpy(vertices + std::size_t{v} * layout.size + layout.normal, normal, sizeof normal);
    }
}

}  // namespace

// adjacency is not used: faces count as neighbours when they share a vertex
// index, never by position alone, so hard edges (the box) stay hard.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD*) {
    if (!mesh) return D3DERR_INVALIDCALL;
    platform::FvfLayout layout;
    if (!platform::DescribeFvf(mesh->GetFVF(), &layout) || layout.normal < 0 || layout.position < 0)
        return D3DERR_INVALIDCALL;
    const DWORD numVertices = mesh->GetNumVertices();

    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    HRESULT result = mesh->GetIndexBuffer(&indexBuffer);
    std::vector<std::uint32_t> indices;
    if (SUCCEEDED(result)) indices = ReadIndices(indexBuffer, std::size_t{mesh->GetNumFaces()} * 3, &result);
    if (SUCCEEDED(result)) result = mesh->GetVertexBuffer(&vertexBuffer);
    void* data = nullptr;
    if (SUCCEEDED(result) && vertexBuffer->GetSize() < std::size_t{numVertices} * layout.size)
        result = D3DERR_INVALIDCALL;
    if (SUCCEEDED(result)) result = vertexBuffer->Lock(0, 0, &data, 0);
    if (SUCCEEDED(result)) {
        AccumulateNormals(static_cast<BYTE*>(data), layout, numVertices, indices);
        vertexBuffer->Unlock();
    }
    if (vertexBuffer) vertexBuffer->Release();
    if (indexBuffer) indexBuffer->Release();
    return result;
}

HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride, D3DXVECTOR3* min,
                               D3DXVECTOR3* max) {
    if (!firstPosition || !min || !max || numVertices == 0) return D3DERR_INVALIDCALL;
    const BYTE* at = reinterpret_cast<const BYTE*>(firstPosition);
    float lo[3], hi[3];
    std::memcpy(lo, at, sizeof lo);
    std::memcpy(hi, at, sizeof hi);
    for (DWORD v = 1; v < numVertices; ++v) {
        float p[3];
        std::memcpy(p, at + std::size_t{v} * stride, sizeof p);
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    *min = D3DXVECTOR3(lo[0], lo[1], lo[2]);
    *max = D3DXVECTOR3(hi[0], hi[1], hi[2]);
    return S_OK;
}

UINT D3DXGetFVFVertexSize(DWORD fvf) {
    platform::FvfLayout layout;
    platform::DescribeFvf(fvf, &layout);
    return layout.size;
}
