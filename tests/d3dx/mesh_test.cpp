// The box mesh, its clone into the engine's vertex layout, normals, bounds
// and vertex sizes, against the recording device.
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

#include "platform/d3dx9.h"
#include "tests/d3dx/recording_fixture.h"

namespace {

using d3dx_test::RecordingDeviceTest;
using D3dxBoxSizes = RecordingDeviceTest;

// Builds a unit box with D3DXCreateBox on the recording device, copies its buffers out with Read
// into MeshData, and checks the geometry: 24 unshared vertices, outward unit normals, clockwise
// triangles, upright texture corners, and the device calls the mesh makes. Clones into other
// vertex formats and index widths are compared with the original by position and normal.
// D3DXComputeNormals is checked on a clone with its normals wiped and on a hand-built corner. Vec
// and its operators are bare float triples for these checks. The D3dxBox fixture creates the box
// before each test and releases it only if the test has not already done so and cleared the
// pointer.
struct Vec {
    float x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void ExpectVec(Vec v, Vec expected, const std::string& what) {
    EXPECT_NEAR(v.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(v.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(v.z, expected.z, 1e-5f) << what;
}

// The engine's texture coordinates for the box's 24 vertices, in buffer order.
constexpr float kCubeTexCoords[24][2] = {
    {1, 1}, {0, 1}, {0, 0}, {1, 0},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},  //
    {0, 0}, {1, 0}, {1, 1}, {0, 1},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},  //
    {1, 1}, {0, 1}, {0, 0}, {1, 0},  //
    {0, 1}, {0, 0}, {1, 0}, {1, 1},
};

// A mesh's vertex and index buffers copied out.
struct MeshData {
    DWORD stride = 0;
    std::vector<BYTE> vertices;
    std::vector<std::uint32_t> indices;

    Vec Position(std::size_t v) const { return At(v, 0); }
    // The normal is read at byte 12, right after an XYZ position, so it is meaningful only for
    // formats that carry a normal.
    Vec Normal(std::size_t v) const { return At(v, 12); }
    Vec At(std::size_t v, std::size_t offset) const {
        Vec out;
        // memcpy reads the floats out of the byte buffer whatever its alignment.
        std::memcpy(&out, vertices.data() + v * stride + offset, sizeof out);
        return out;
    }
};

// Copies the whole vertex buffer and widens every index to 32 bits, so meshes with 16-bit and
// 32-bit indices compare equal index for index; it releases the buffer references that the two
// getters added.
MeshData Read(ID3DXMesh* mesh) {
    MeshData data;
    data.stride = mesh->GetNumBytesPerVertex();
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    EXPECT_EQ(S_OK, mesh->GetVertexBuffer(&vb));
    EXPECT_EQ(S_OK, mesh->GetIndexBuffer(&ib));
    void* bytes = nullptr;
    EXPECT_EQ(S_OK, vb->Lock(0, 0, &bytes, D3DLOCK_READONLY));
    data.vertices.assign(static_cast<BYTE*>(bytes), static_cast<BYTE*>(bytes) + vb->GetSize());
    vb->Unlock();
    EXPECT_EQ(S_OK, ib->Lock(0, 0, &bytes, D3DLOCK_READONLY));
    const bool wide = ib->GetFormat() == D3DFMT_INDEX32;
    for (UINT i = 0; i < ib->GetSize() / (wide ? 4 : 2); ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, static_cast<BYTE*>(bytes) + i * (wide ? 4 : 2), wide ? 4 : 2);
        data.indices.push_back(index);
    }
    ib->Unlock();
    vb->Release();
    ib->Release();
    return data;
}

class D3dxBox : public RecordingDeviceTest {
protected:
    D3dxBox() {
        EXPECT_EQ(S_OK, D3DXCreateBox(device, 1.0f, 1.0f, 1.0f, &box, nullptr));
        data = Read(box);
    }
    // Tests that release the box themselves set the pointer to null so that it is not released
    // twice.
    ~D3dxBox() override {
        if (box) box->Release();
    }

    ID3DXMesh* box = nullptr;
    MeshData data;
};

TEST_F(D3dxBox, HasFourVerticesAFaceAndTwelveTrianglesOnManagedFreeBuffers) {
    EXPECT_EQ(24u, box->GetNumVertices());
    EXPECT_EQ(12u, box->GetNumFaces());
    EXPECT_EQ(D3DFVF_XYZ | D3DFVF_NORMAL, box->GetFVF());
    EXPECT_EQ(24u, box->GetNumBytesPerVertex());
    // 576 = 24 vertices × 24 bytes, and 18 is XYZ | NORMAL; 72 = 36 indices × 2 bytes, and 101 is
    // D3DFMT_INDEX16; the last argument, 0, is the default pool.
    EXPECT_EQ((std::vector<std::string>{"CreateVertexBuffer(576, 0, 18, 0) -> vb#1",
                                        "CreateIndexBuffer(72, 0, 101, 0) -> ib#1"}),
              Calls());
    ASSERT_EQ(36u, data.indices.size());
    // Faces share no vertex: triangles 2f and 2f+1 use vertices 4f..4f+3 only.
    for (std::size_t i = 0; i < 36; ++i) EXPECT_EQ(data.indices[i] / 4, i / 6) << "index " << i;
}

TEST_F(D3dxBox, EachFaceIsFlatWithOutwardUnitNormalsAndCoversOneSide) {
    std::set<std::array<int, 3>> sides;
    for (int f = 0; f < 6; ++f) {
        // The first vertex's normal stands for the face; rounding it to an axis lets the set count
        // distinct sides, and six of them means no side is covered twice.
        const Vec n = data.Normal(4 * f);
        EXPECT_NEAR(1.0f, Dot(n, n), 1e-6f) << "face " << f;
        sides.insert({int(std::lround(n.x)), int(std::lround(n.y)), int(std::lround(n.z))});
        for (int c = 0; c < 4; ++c) {
            const Vec p = data.Position(4 * f + c);
            ExpectVec(data.Normal(4 * f + c), n, "normal shared within face " + std::to_string(f));
            // On the face's plane (half a unit out along the normal), at a corner.
            EXPECT_NEAR(0.5f, Dot(p, n), 1e-6f) << "face " << f;
            for (float coordinate : {p.x, p.y, p.z}) EXPECT_NEAR(0.5f, std::fabs(coordinate), 1e-6f);
        }
    }
    EXPECT_EQ(6u, sides.size());
}

TEST_F(D3dxBox, TrianglesAreClockwiseSeenFromOutside) {
    // Direct3D's front side: cross(b - a, c - a) points at the viewer of a
    // clockwise triangle, and the default cull mode drops the others.
    for (std::size_t t = 0; t < 12; ++t) {
        const Vec a = data.Position(data.indices[3 * t]), b = data.Position(data.indices[3 * t + 1]),
                  c = data.Position(data.indices[3 * t + 2]);
        const Vec outward = data.Normal(data.indices[3 * t]);
        // A positive dot product means the triangle winds clockwise seen from outside.
        EXPECT_GT(Dot(Cross(b - a, c - a), outward), 0.0f) << "triangle " << t;
    }
}

TEST_F(D3dxBox, CubeTexCoordsShowTheWholePictureUprightAndUnmirroredOnEveryFace) {
    for (int f = 0; f < 6; ++f) {
        // Where each corner of the picture lands on this face.
        Vec corner[2][2];
        std::set<std::pair<int, int>> seen;
        for (int c = 0; c < 4; ++c) {
            // Texture coordinates are exactly 0 or 1, so truncating them gives the corner's slot.
            const int u = int(kCubeTexCoords[4 * f + c][0]), v = int(kCubeTexCoords[4 * f + c][1]);
            corner[u][v] = data.Position(4 * f + c);
            seen.insert({u, v});
        }
        ASSERT_EQ(4u, seen.size()) << "face " << f << " shows the whole picture once";
        const Vec n = data.Normal(4 * f);
        const Vec right = corner[1][0] - corner[0][0];  // +u
        const Vec down = corner[0][1] - corner[0][0];   // +v: v = 0 is the picture's top row
        // The picture's bottom-right corner must be its top-right corner moved one step down,
        // which makes the face a rectangle.
        ExpectVec(corner[1][1], corner[1][0] + down, "a rectangle, face " + std::to_string(f));
        EXPECT_NEAR(1.0f, Dot(right, right), 1e-6f);
        EXPECT_NEAR(1.0f, Dot(down, down), 1e-6f);
        // Seen from outside, right x down points out of the face for an
        // unmirrored picture (left-handed: right x up points into the view).
        EXPECT_GT(Dot(Cross(right, down), n), 0.5f) << "face " << f << " is mirrored";
        // Side faces have a horizontal normal, so |n.y| is under 0.5 for them.
        if (std::fabs(n.y) < 0.5f) {
            ExpectVec(down, {0, -1, 0}, "side face " + std::to_string(f) + " upright");
        } else {
            // Top and bottom read as if the cube were tipped towards a viewer
            // in front of it: the top's far edge and the bottom's near edge up.
            ExpectVec(down, {0, 0, n.y > 0 ? -1.0f : 1.0f}, "cap face " + std::to_string(f));
        }
    }
}

TEST_F(D3dxBoxSizes, ScaleEachAxisAndBadArgumentsAreRefused) {
    ID3DXMesh* box = nullptr;
    ASSERT_EQ(S_OK, D3DXCreateBox(device, 2.0f, 4.0f, 6.0f, &box, nullptr));
    const MeshData data = Read(box);
    D3DXVECTOR3 lo, hi;
    // With stride 24 and the position first in each vertex, reading D3DXVECTOR3 at every 24th byte
    // picks up exactly the positions; a 2×4×6 box has half-extents 1, 2 and 3.
    ASSERT_EQ(S_OK, D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(data.vertices.data()), 24, 24, &lo, &hi));
    ExpectVec({lo.x, lo.y, lo.z}, {-1, -2, -3}, "min");
    ExpectVec({hi.x, hi.y, hi.z}, {1, 2, 3}, "max");
    box->Release();

    void* adjacency = nullptr;
    // The box pointer starts out non-null so the test can see the refused call write null into it.
    box = reinterpret_cast<ID3DXMesh*>(&adjacency);
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateBox(nullptr, 1, 1, 1, &box, nullptr));
    EXPECT_EQ(nullptr, box);
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateBox(device, 1, 1, 1, &box, &adjacency));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateBox(device, -1, 1, 1, &box, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateBox(device, 1, 1, 1, nullptr, nullptr));
    // This fixture makes no box of its own, so the one line belongs to the 2×4×6 box; none of the
    // refused calls created a buffer.
    EXPECT_EQ(1u, log->Only({"CreateVertexBuffer"}).size());  // only the first box made buffers
}

TEST_F(D3dxBox, DrawSubsetZeroDrawsEveryFaceInOneCall) {
    log->Clear();
    EXPECT_EQ(S_OK, box->DrawSubset(0));  // the recording device checks every index against the range
    // 18 is the box's FVF, and 24 is its stride; 4 is D3DPT_TRIANGLELIST, drawn with base 0, min
    // 0, 24 vertices, start index 0 and 12 triangles.
    EXPECT_EQ((std::vector<std::string>{"SetFVF(18)", "SetStreamSource(0, vb#1, 0, 24)", "SetIndices(ib#1)",
                                        "DrawIndexedPrimitive(4, 0, 0, 24, 0, 12)"}),
              Calls());
    log->Clear();
    // The box has only subset 0; asking for subset 1 succeeds but draws nothing.
    EXPECT_EQ(S_OK, box->DrawSubset(1));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(D3dxBox, BuffersOutliveTheMeshWhileReferenced) {
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(S_OK, box->GetVertexBuffer(&vb));
    // Releasing the mesh destroys the index buffer at once, while the vertex buffer lives on
    // through the test's reference.
    box->Release();
    box = nullptr;
    EXPECT_EQ((std::vector<std::string>{"Destroy(ib#1)"}), log->Only({"Destroy"}));
    EXPECT_EQ(576u, vb->GetSize());
    vb->Release();
    EXPECT_EQ((std::vector<std::string>{"Destroy(ib#1)", "Destroy(vb#1)"}), log->Only({"Destroy"}));
}

TEST_F(D3dxBox, CloneIntoTheEngineLayoutCopiesPositionsAndNormalsAndZeroesTheRest) {
    constexpr DWORD kCubeFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
    // 338 = XYZ 2 + NORMAL 16 + DIFFUSE 64 + TEX1 256.
    ASSERT_EQ(338u, kCubeFvf);
    ID3DXMesh* clone = nullptr;
    log->Clear();
    ASSERT_EQ(S_OK, box->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, kCubeFvf, device, &clone));
    // 864 = 24 vertices × 36 bytes, and pool 1 is managed; 144 = 36 indices × 4 bytes, and 102 is
    // D3DFMT_INDEX32.
    EXPECT_EQ((std::vector<std::string>{"CreateVertexBuffer(864, 0, 338, 1) -> vb#2",
                                        "CreateIndexBuffer(144, 0, 102, 1) -> ib#2"}),
              Calls());
    EXPECT_EQ(36u, clone->GetNumBytesPerVertex());
    EXPECT_EQ(kCubeFvf, clone->GetFVF());
    // 545 is D3DXMESH_MANAGED (0x220) combined with D3DXMESH_32BIT (1).
    EXPECT_EQ(545u, clone->GetOptions());
    EXPECT_EQ(24u, clone->GetNumVertices());
    EXPECT_EQ(12u, clone->GetNumFaces());

    const MeshData copy = Read(clone);
    EXPECT_EQ(data.indices, copy.indices);
    for (std::size_t v = 0; v < 24; ++v) {
        ExpectVec(copy.Position(v), data.Position(v), "position " + std::to_string(v));
        ExpectVec(copy.Normal(v), data.Normal(v), "normal " + std::to_string(v));
        // Bytes 24 to 35 of each 36-byte vertex hold the 4-byte diffuse colour and two float
        // texture coordinates, which the clone leaves at zero.
        const BYTE* rest = copy.vertices.data() + v * 36 + 24;  // diffuse, u, v
        EXPECT_EQ(std::vector<BYTE>(12, 0), std::vector<BYTE>(rest, rest + 12)) << "vertex " << v;
    }
    log->Clear();
    EXPECT_EQ(S_OK, clone->DrawSubset(0));
    // The second logged draw call is SetStreamSource, and it now uses the 36-byte stride.
    EXPECT_EQ("SetStreamSource(0, vb#2, 0, 36)", Calls().at(1));
    clone->Release();
}

TEST_F(D3dxBox, CloneBackTo16BitIndicesAndAFormatWithoutNormals) {
    ID3DXMesh* wide = nullptr;
    ID3DXMesh* narrow = nullptr;
    ASSERT_EQ(S_OK, box->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL, device, &wide));
    ASSERT_EQ(S_OK, wide->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_DIFFUSE, device, &narrow));
    const MeshData copy = Read(narrow);
    // XYZ 12 bytes plus DIFFUSE 4 bytes give 16, and the indices narrowed back to 16 bits keep
    // their values.
    EXPECT_EQ(16u, copy.stride);
    EXPECT_EQ(data.indices, copy.indices);
    for (std::size_t v = 0; v < 24; ++v) ExpectVec(copy.Position(v), data.Position(v), "position");

    // refused starts non-null so the test sees the failed clone set it to null.
    ID3DXMesh* refused = wide;
    EXPECT_EQ(D3DERR_INVALIDCALL, box->CloneMeshFVF(0, D3DFVF_XYZ, nullptr, &refused));
    EXPECT_EQ(nullptr, refused);
    EXPECT_EQ(D3DERR_INVALIDCALL, box->CloneMeshFVF(0, 0x4004, device, &refused));  // no such position type
    wide->Release();
    narrow->Release();
}

TEST_F(D3dxBox, ComputeNormalsGivesEachBoxFaceItsOutwardNormal) {
    ID3DXMesh* clone = nullptr;
    ASSERT_EQ(S_OK, box->CloneMeshFVF(D3DXMESH_MANAGED | D3DXMESH_32BIT, 338, device, &clone));
    IDirect3DVertexBuffer9* vb = nullptr;
    clone->GetVertexBuffer(&vb);
    void* bytes = nullptr;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &bytes, 0));
    // In the 36-byte layout the normal takes bytes 12 to 23 of each vertex.
    for (int v = 0; v < 24; ++v) std::memset(static_cast<BYTE*>(bytes) + v * 36 + 12, 0, 12);  // wipe normals
    vb->Unlock();
    vb->Release();

    ASSERT_EQ(S_OK, D3DXComputeNormals(clone, nullptr));
    const MeshData computed = Read(clone);
    for (std::size_t v = 0; v < 24; ++v) ExpectVec(computed.Normal(v), data.Normal(v), "vertex " + std::to_string(v));
    clone->Release();

    ID3DXMesh* noNormals = nullptr;
    ASSERT_EQ(S_OK, box->CloneMeshFVF(0, D3DFVF_XYZ, device, &noNormals));
    // A format without normals has nothing to compute into, and a null mesh is refused as well.
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeNormals(noNormals, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeNormals(nullptr, nullptr));
    noNormals->Release();
}

TEST_F(D3dxBox, ComputeNormalsWeighsFacesByTheirAngleNotTheirTriangleCount) {
    // Rebuild a 32-bit clone as the corner of the positive octant seen from
    // outside: the faces x = 0, y = 0 and z = 0 meet at vertex 0, and y = 0 is
    // split into two triangles there. The corner's normal must not lean
    // towards the split face.
    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(S_OK, box->CloneMeshFVF(D3DXMESH_32BIT, D3DFVF_XYZ | D3DFVF_NORMAL, device, &mesh));
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    mesh->GetVertexBuffer(&vb);
    mesh->GetIndexBuffer(&ib);
    void* bytes = nullptr;
    ASSERT_EQ(S_OK, vb->Lock(0, 0, &bytes, 0));
    // The triangles (0, 1, 2) lie on z = 0 and (0, 3, 1) on x = 0, each with a 90-degree angle at
    // vertex 0. (0, 2, 4) and (0, 4, 3) lie on y = 0 with 45 degrees each, 90 in all, so angle
    // weights are equal and give (-1, -1, -1) / √3. Counting triangles instead would weight y
    // twice.
    const Vec points[5] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    for (int v = 0; v < 5; ++v) std::memcpy(static_cast<BYTE*>(bytes) + v * 24, &points[v], 12);
    vb->Unlock();
    ASSERT_EQ(S_OK, ib->Lock(0, 0, &bytes, 0));
    std::uint32_t indices[36];
    // Triangles made of vertex 23 three times have zero area and add nothing to any normal.
    std::fill(std::begin(indices), std::end(indices), 23u);  // unused faces collapse to a point
    const std::uint32_t faces[12] = {0, 1, 2, 0, 3, 1, 0, 2, 4, 0, 4, 3};
    std::copy(std::begin(faces), std::end(faces), indices);
    std::memcpy(bytes, indices, sizeof indices);
    ib->Unlock();
    vb->Release();
    ib->Release();

    ASSERT_EQ(S_OK, D3DXComputeNormals(mesh, nullptr));
    const float k = -1.0f / std::sqrt(3.0f);
    ExpectVec(Read(mesh).Normal(0), {k, k, k}, "corner");
    mesh->Release();
}

TEST(D3dxGeometry, BoundingBoxFollowsTheStrideAndRefusesNothingToBound) {
    const float vertices[3][5] = {{1, -2, 3, 99, 99}, {-4, 5, 0, -99, 99}, {2, 0, -6, 99, -99}};
    D3DXVECTOR3 lo, hi;
    // The stride of 20 bytes is five floats, so the ±99 filler in each record is skipped; the
    // result is min (-4, -2, -6) and max (2, 5, 3).
    ASSERT_EQ(S_OK, D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(vertices), 3, 20, &lo, &hi));
    EXPECT_EQ((std::array<float, 6>{-4, -2, -6, 2, 5, 3}), (std::array<float, 6>{lo.x, lo.y, lo.z, hi.x, hi.y, hi.z}));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(reinterpret_cast<const D3DXVECTOR3*>(vertices), 0, 20, &lo, &hi));
    EXPECT_EQ(D3DERR_INVALIDCALL, D3DXComputeBoundingBox(nullptr, 3, 20, &lo, &hi));
}

TEST(D3dxGeometry, VertexSizeFromFormat) {
    // Worked sizes: XYZRHW is 16 bytes, and XYZ | DIFFUSE | SPECULAR is 12 + 4 + 4 = 20. With
    // 0x200, two 2-float sets give 12 + 16 = 28. With 0x10000, set 0 holds three floats: 12 + 12 =
    // 24. A format the function rejects gives 0.
    const std::pair<DWORD, UINT> cases[] = {
        {D3DFVF_XYZ, 12},
        {D3DFVF_XYZRHW, 16},
        {D3DFVF_XYZ | D3DFVF_NORMAL, 24},
        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36},
        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28},
        {D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, 20},
        {D3DFVF_XYZ | 0x200, 28},                // two coordinate sets
        {D3DFVF_XYZ | D3DFVF_TEX1 | 0x10000, 24},  // one set of three floats
        {0x4004, 0},                             // no such position type
        {D3DFVF_XYZ | 0x900, 0},                 // nine sets
    };
    for (const auto& [fvf, size] : cases) EXPECT_EQ(size, D3DXGetFVFVertexSize(fvf)) << "fvf " << fvf;
}

}  // namespace
