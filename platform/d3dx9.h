// The D3DX 9 shaped helper library: matrix and vector math, the box mesh,
// textures made empty or from a packed DIB, the sprite and the font.
//
// Everything here is built on IDirect3DDevice9 calls only, so it runs on the
// OpenGL device and on the recording device alike. The matrix helpers use the
// published left-handed, row-vector formulas.
//
// Not here: effects, mesh loading from files, general texture file formats
// (only packed DIBs are read), rich text layout (one line, no word breaks;
// line feeds start a new line).
#pragma once

#include "platform/d3d9.h"

struct D3DXVECTOR2 {
    float x, y;
};

struct D3DXVECTOR3 : D3DVECTOR {
    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float ax, float ay, float az) : D3DVECTOR{ax, ay, az} {}
};

struct D3DXMATRIX : D3DMATRIX {
    D3DXMATRIX() = default;
    D3DXMATRIX(const D3DMATRIX& m) : D3DMATRIX(m) {}
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
};

// out = a * b (row vectors: a is applied first). out may alias a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz);
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle);
// Roll about z first, then pitch about x, then yaw about y.
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll);
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf);
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up);
// Null scaling centre, scaling or rotation centre count as none.
D3DXMATRIX* D3DXMatrixTransformation2D(D3DXMATRIX* out, const D3DXVECTOR2* scalingCenter, float scalingRotation,
                                       const D3DXVECTOR2* scaling, const D3DXVECTOR2* rotationCenter,
                                       float rotation, const D3DXVECTOR2* translation);
// Returns null when the matrix is singular; *determinant receives it if asked.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m);
// A zero vector normalises to zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);
// (v, 1) * m, divided by w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

constexpr DWORD D3DXMESH_32BIT = 0x001;
constexpr DWORD D3DXMESH_MANAGED = 0x220;

// An indexed triangle mesh with one vertex buffer, one index buffer and an
// attribute id per face; DrawSubset(n) draws the faces whose id is n.
struct ID3DXMesh : IUnknown {
    virtual HRESULT DrawSubset(DWORD attribId) = 0;
    virtual DWORD GetNumFaces() = 0;
    virtual DWORD GetNumVertices() = 0;
    virtual DWORD GetFVF() = 0;
    virtual DWORD GetNumBytesPerVertex() = 0;
    virtual DWORD GetOptions() = 0;
    // Adds a reference to the returned buffer.
    virtual HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** buffer) = 0;
    virtual HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** buffer) = 0;
    // Copies the mesh into a new one with another vertex format: members that
    // both formats have are copied, new members are zero.
    virtual HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice9* device, ID3DXMesh** clone) = 0;
};

// A box centred on the origin: 24 vertices (four a face, position and
// normal), 12 triangles, all in subset 0. adjacency must be null.
HRESULT D3DXCreateBox(IDirect3DDevice9* device, float width, float height, float depth, ID3DXMesh** mesh,
                      void** adjacency);
// Recomputes the normals of a mesh with a D3DFVF_NORMAL member from its faces.
HRESULT D3DXComputeNormals(ID3DXMesh* mesh, const DWORD* adjacency);
HRESULT D3DXComputeBoundingBox(const D3DXVECTOR3* firstPosition, DWORD numVertices, DWORD stride,
                               D3DXVECTOR3* min, D3DXVECTOR3* max);
UINT D3DXGetFVFVertexSize(DWORD fvf);

// The data given to a D3DX loader is malformed or of a kind it does not read.
constexpr HRESULT D3DXERR_INVALIDDATA = static_cast<HRESULT>(0x88760B59u);

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;

// A width or height of 0 counts as 1; mipLevels 0 asks for the full chain.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
// Reads a packed DIB (BITMAPINFOHEADER, palette, pixel rows) of srcSize
// bytes. srcInfo and palette must be null. Reads uncompressed 8-bit
// (palette), 24-bit and 32-bit pictures, either row order; anything else, or
// a header that does not fit srcSize, gives D3DXERR_INVALIDDATA. Width or
// height 0 or D3DX_DEFAULT keep the picture's size; R8G8B8 is made X8R8G8B8.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData, UINT srcSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, void* srcInfo, void* palette,
                                            IDirect3DTexture9** texture);

// Reads an image file: PNG, JPEG, BMP, GIF, TGA, TIFF, WebP and the other
// formats SDL_image reads, alpha kept. Only a regular file is opened (a FIFO
// or a device is refused, nothing blocks), of at most 256 MiB, with at most
// 16384 pixels a side. The rest as D3DXCreateTextureFromFileInMemoryEx, but
// the default format is A8R8G8B8. D3DXERR_INVALIDDATA when the file cannot
// be read as a picture; platform::d3dx::FileLoadErrorText() says why.
HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, void* srcInfo, void* palette,
                                     IDirect3DTexture9** texture);

namespace platform::d3dx {
// Why the last D3DXCreateTextureFromFileExA failed, for a person (UTF-8);
// empty after a success.
const char* FileLoadErrorText();
}  // namespace platform::d3dx

constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 1u << 0;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 1u << 4;

// Draws textured screen-space quads. Begin saves the device states it is
// going to change (unless D3DXSPRITE_DONOTSAVESTATE), End draws what was
// queued and restores them.
struct ID3DXSprite : IUnknown {
    virtual HRESULT Begin(DWORD flags) = 0;
    virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
    virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
    // src: part of the texture in pixels (null: all); center: the point of
    // that part placed at position (null: its top-left corner).
    virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center,
                         const D3DXVECTOR3* position, D3DCOLOR color) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT End() = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);

constexpr int LF_FACESIZE = 32;

struct D3DXFONT_DESCA {
    INT Height;
    UINT Width;
    UINT Weight;
    UINT MipLevels;
    BOOL Italic;
    BYTE CharSet;
    BYTE OutputPrecision;
    BYTE Quality;
    BYTE PitchAndFamily;
    char FaceName[LF_FACESIZE];
};

constexpr UINT FW_NORMAL = 400;
constexpr UINT FW_SEMIBOLD = 600;
constexpr UINT FW_BOLD = 700;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FF_DONTCARE = 0;

constexpr DWORD DT_LEFT = 0x000;
constexpr DWORD DT_CENTER = 0x001;
constexpr DWORD DT_RIGHT = 0x002;
constexpr DWORD DT_TOP = 0x000;
constexpr DWORD DT_VCENTER = 0x004;
constexpr DWORD DT_BOTTOM = 0x008;
constexpr DWORD DT_SINGLELINE = 0x020;
constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;

// A font rasterised into a texture atlas. Text is Windows-1252.
struct ID3DXFont : IUnknown {
    // count -1: text is zero-terminated. With DT_CALCRECT nothing is drawn
    // and rect receives the text's extent. Without a rect the text is drawn
    // with its top-left corner at (0, 0) of the sprite's transform. Without a
    // sprite the font draws through a sprite of its own. Returns the text
    // height in pixels, 0 on failure.
    virtual INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format,
                          D3DCOLOR color) = 0;
    virtual HRESULT GetDescA(D3DXFONT_DESCA* desc) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateFontIndirectA(IDirect3DDevice9* device, const D3DXFONT_DESCA* desc, ID3DXFont** font);
