// The mesh: one vertex buffer, one index buffer (16- or 32-bit) and an
// attribute id per face, all on the device that made it. The box is built
// here and cloned into other vertex formats.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/d3dx9.h"
#include "platform/fvf_layout.h"
#include "platform/ref_counted.h"

namespace platform::d3dx {
namespace {

constexpr DWORD kVertexBufferManaged = 0x020;
constexpr DWORD kIndexBufferManaged = 0x200;

// Locks a whole buffer for the lifetime of the guard.
template <typename Buffer>
class LockedBuffer {
public:
    LockedBuffer(Buffer* buffer, DWORD flags) : buffer_(buffer) {
        if (FAILED(buffer_->Lock(0, 0, &data_, flags))) data_ = nullptr;
    }
    ~LockedBuffer() {
        if (data_) buffer_->Unlock();
    }
    LockedBuffer(const LockedBuffer&) = delete;
    LockedBuffer& operator=(const LockedBuffer&) = delete;
    BYTE* Bytes() const { return static_cast<BYTE*>(data_); }

private:
    Buffer* buffer_;
    void* data_ = nullptr;
};

class Mesh final : public RefCounted<ID3DXMesh> {
public:
    // Makes the buffers on device; attributes start at 0.
    static HRESULT Create(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                          Mesh** mesh);

    HRESULT DrawSubset(DWORD attribId) override;
    DWORD GetNumFaces() override { return static_cast<DWORD>(attributes_.size()); }
    DWORD GetNumVertices() override { return numVertices_; }
    DWORD GetFVF() override { return fvf_; }
    DWORD GetNumBytesPerVertex() override { return layout_.size; }
    DWORD GetOptions() override { return options_; }
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) override;
    HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) override;

    IDirect3DVertexBuffer9* VertexBuffer() const { return vertices_; }
    IDirect3DIndexBuffer9* IndexBuffer() const { return indices_; }

private:
    Mesh() = default;
    ~Mesh() override;
    HRESULT CopyVerticesInto(Mesh& target);
    HRESULT CopyIndicesInto(Mesh& target);

    IDirect3DDevice9* device_ = nullptr;  // held: the mesh draws on it
    IDirect3DVertexBuffer9* vertices_ = nullptr;
    IDirect3DIndexBuffer9* indices_ = nullptr;
    DWORD numVertices_ = 0, options_ = 0, fvf_ = 0;
    FvfLayout layout_;
    std::vector<DWORD> attributes_;
};

HRESULT Mesh::Create(IDirect3DDevice9* device, DWORD numFaces, DWORD numVertices, DWORD options, DWORD fvf,
                     Mesh** mesh) {
    *mesh = nullptr;
    FvfLayout layout;
    const bool wide = options & D3DXMESH_32BIT;
    if (!device || !DescribeFvf(fvf, &layout) || layout.size == 0 || numFaces == 0 || numVertices == 0 ||
        (!wide && numVertices > 0x10000) || numFaces > 0x7FFFFFFFu / 12 || numVertices > 0xFFFFFFFFu / layout.size)
        return D3DERR_INVALIDCALL;

    Mesh* made = new Mesh;
    made->device_ = device;
    device->AddRef();
    made->numVertices_ = numVertices;
    made->options_ = options;
    made->fvf_ = fvf;
    made->layout_ = layout;
    made->attributes_.assign(numFaces, 0);
    const D3DPOOL vertexPool = (options & kVertexBufferManaged) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    const D3DPOOL indexPool = (options & kIndexBufferManaged) ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT;
    HRESULT result = device->CreateVertexBuffer(numVertices * layout.size, 0, fvf, vertexPool, &made->vertices_,
                                                nullptr);
    if (SUCCEEDED(result))
        result = device->CreateIndexBuffer(numFaces * 3 * (wide ? 4 : 2), 0, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                           indexPool, &made->indices_, nullptr);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *mesh = made;
    return S_OK;
}

Mesh::~Mesh() {
    if (indices_) indices_->Release();
    if (vertices_) vertices_->Release();
    device_->Release();
}

// Draws each run of consecutive faces that carry attribId. Nothing is set
// on the device when no face does.
HRESULT Mesh::DrawSubset(DWORD attribId) {
    if (std::find(attributes_.begin(), attributes_.end(), attribId) == attributes_.end()) return S_OK;
    device_->SetFVF(fvf_);
    device_->SetStreamSource(0, vertices_, 0, layout_.size);
    device_->SetIndices(indices_);
    const UINT faces = static_cast<UINT>(attributes_.size());
    for (UINT first = 0; first < faces;) {
        if (attributes_[first] != attribId) {
            ++first;
            continue;
        }
        UINT end = first;
        while (end < faces && attributes_[end] == attribId) ++end;
        const HRESULT result =
            device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, numVertices_, first * 3, end - first);
        if (FAILED(result)) return result;
        first = end;
    }
    return S_OK;
}

HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = vertices_;
    vertices_->AddRef();
    return S_OK;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer9** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = indices_;
    indices_->AddRef();
    return S_OK;
}

void CopyMember(BYTE* to, int toOffset, UINT toBytes, const BYTE* from, int fromOffset, UINT fromBytes) {
    if (toOffset < 0 || fromOffset < 0) return;
    std::memcpy(to + toOffset, from + fromOffset, std::min(toBytes, fromBytes));
}

// Members both formats have are copied (the shorter of the two sizes, so XYZ
// into XYZRHW keeps x, y, z); members only the target has stay zero.
HRESULT Mesh::CopyVerticesInto(Mesh& target) {
    LockedBuffer<IDirect3DVertexBuffer9> from(vertices_, D3DLOCK_READONLY);
    LockedBuffer<IDirect3DVertexBuffer9> to(target.vertices_, 0);
    if (!from.Bytes() || !to.Bytes()) return D3DERR_INVALIDCALL;
    const FvfLayout& a = layout_;
    const FvfLayout& b = target.layout_;
    std::memset(to.Bytes(), 0, std::size_t{numVertices_} * b.size);
    for (DWORD v = 0; v < numVertices_; ++v) {
        const BYTE* src = from.Bytes() + std::size_t{v} * a.size;
        BYTE* dst = to.Bytes() + std::size_t{v} * b.size;
        CopyMember(dst, b.position, b.positionBytes, src, a.position, a.positionBytes);
        CopyMember(dst, b.normal, 12, src, a.normal, 12);
        CopyMember(dst, b.pointSize, 4, src, a.pointSize, 4);
        CopyMember(dst, b.diffuse, 4, src, a.diffuse, 4);
        CopyMember(dst, b.specular, 4, src, a.specular, 4);
        for (UINT set = 0; set < std::min(a.texCount, b.texCount); ++set)
            CopyMember(dst, b.tex[set], b.texBytes[set], src, a.tex[set], a.texBytes[set]);
    }
    return S_OK;
}

HRESULT Mesh::CopyIndicesInto(Mesh& target) {
    LockedBuffer<IDirect3DIndexBuffer9> from(indices_, D3DLOCK_READONLY);
    LockedBuffer<IDirect3DIndexBuffer9> to(target.indices_, 0);
    if (!from.Bytes() || !to.Bytes()) return D3DERR_INVALIDCALL;
    const bool fromWide = indices_->GetFormat() == D3DFMT_INDEX32;
    const bool toWide = target.indices_->GetFormat() == D3DFMT_INDEX32;
    const std::size_t count = attributes_.size() * 3;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        if (fromWide) {
            std::memcpy(&index, from.Bytes() + i * 4, 4);
        } else {
            std::uint16_t narrow;
            std::memcpy(&narrow, from.Bytes() + i * 2, 2);
            index = narrow;
        }
        if (toWide) {
            std::memcpy(to.Bytes() + i * 4, &index, 4);
        } else {
            if (index > 0xFFFFu) return D3DERR_INVALIDCALL;
            const auto narrow = static_cast<std::uint16_t>(index);
            std::memcpy(to.Bytes() + i * 2, &narrow, 2);
        }
    }
    return S_OK;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) {
    if (!clone) return D3DERR_INVALIDCALL;
    *clone = nullptr;
    Mesh* made = nullptr;
    HRESULT result = Create(device, GetNumFaces(), numVertices_, options, fvf, &made);
    if (SUCCEEDED(result)) result = CopyVerticesInto(*made);
    if (SUCCEEDED(result)) result = CopyIndicesInto(*made);
    if (FAILED(result)) {
        if (made) made->Release();
        return result;
    }
    made->attributes_ = attributes_;
    *clone = made;
    return S_OK;
}

// The box's faces in buffer order, each with its outward normal and the
// directions "across" (left to right) and "down" (top to bottom) of the face
// as a viewer outside sees it upright: sides with +y up, the top with +z
// up, the bottom with -z up.
struct BoxFace {
    D3DVECTOR normal, across, down;
    // The four corners in the order the vertices are laid out, as (across,
    // down) in 0..1. Programs assign texture coordinates by vertex position
    // in the buffer, so this order is part of the box's shape: with it, the
    // coordinates (u, v) = (across, down) show a picture upright and
    // unmirrored on every face.
    float corners[4][2];
};

constexpr BoxFace kBoxFaces[6] = {
    {{-1, 0, 0}, {0, 0, -1}, {0, -1, 0}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
    {{0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}},
    {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {{0, 1}, {0, 0}, {1, 0}, {1, 1}}},
};

struct BoxVertex {
    D3DVECTOR position, normal;
};

// Each face's corners go round it clockwise as seen from outside, so the
// triangles (0, 1, 2) and (0, 2, 3) face outwards under the default
// counter-clockwise culling.
void FillBox(float width, float height, float depth, BoxVertex* vertices, std::uint16_t* indices) {
    const float size[3] = {width, height, depth};
    for (int f = 0; f < 6; ++f) {
        const BoxFace& face = kBoxFaces[f];
        for (int c = 0; c < 4; ++c) {
            const float a = face.corners[c][0] - 0.5f, b = face.corners[c][1] - 0.5f;
            const float unit[3] = {0.5f * face.normal.x + a * face.across.x + b * face.down.x,
                                   0.5f * face.normal.y + a * face.across.y + b * face.down.y,
                                   0.5f * face.normal.z + a * face.across.z + b * face.down.z};
            vertices[f * 4 + c] = BoxVertex{{unit[0] * size[0], unit[1] * size[1], unit[2] * size[2]}, face.normal};
        }
        const auto base = static_cast<std::uint16_t>(f * 4);
        const std::uint16_t faceIndices[6] = {base, static_cast<std::uint16_t>(base + 1),
                                              static_cast<std::uint16_t>(base + 2), base,
                                              static_cast<std::uint16_t>(base + 2),
                                              static_cast<std::uint16_t>(base + 3)};
        std::memcpy(indices + f * 6, faceIndices, sizeof faceIndices);
    }
}

}  // namespace
}  // namespace platform::d3dx

HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      void** adjacency) {
    using namespace platform::d3dx;
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    if (!device || adjacency || !(width >= 0.0f && height >= 0.0f && depth >= 0.0f)) return D3DERR_INVALIDCALL;
    Mesh* box = nullptr;
    HRESULT result = Mesh::Create(device, 12, 24, 0, D3DFVF_XYZ | D3DFVF_NORMAL, &box);
    if (FAILED(result)) return result;
    {
        LockedBuffer<IDirect3DVertexBuffer9> vertices(box->VertexBuffer(), 0);
        LockedBuffer<IDirect3DIndexBuffer9> indices(box->IndexBuffer(), 0);
        if (vertices.Bytes() && indices.Bytes()) {
            BoxVertex boxVertices[24];
            std::uint16_t boxIndices[36];
            FillBox(width, height, depth, boxVertices, boxIndices);
            std::memcpy(vertices.Bytes(), boxVertices, sizeof boxVertices);
            std::memcpy(indices.Bytes(), boxIndices, sizeof boxIndices);
        } else {
            result = D3DERR_INVALIDCALL;
        }
    }
    if (FAILED(result)) {
        box->Release();
        return result;
    }
    *mesh = box;
    return S_OK;
}
