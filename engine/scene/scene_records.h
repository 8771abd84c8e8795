// The records of the scene objects: cameras, lights, meshes and textures.
// Each lives in its ObjectList inside EngineState; its address is its handle.
#pragma once

#include <cstdint>

#include "engine/core/object_list.h"
#include "platform/d3dx9.h"

struct Camera {
    std::int32_t kind;  // KindCamera
    D3DXMATRIX projection;
    float fovDegrees;
    float nearPlane;
    float farPlane;
    D3DXMATRIX view;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 lookAt;
    D3DXVECTOR3 up;
    std::uint8_t active;  // 1: its transforms are the device's
};

struct Light {
    std::int32_t kind;  // KindLight
    D3DLIGHT9 light;    // what the device has for index
    std::int32_t index;
    float turnYaw;    // degrees accumulated by TurnObject
    float turnPitch;  // degrees accumulated by TurnObject
};

// A texture bound to one subset of a mesh.
struct MeshLayer {
    ObjectHandle texture;  // a Texture, or 0
};

struct Mesh {
    std::int32_t kind;  // KindMesh
    ID3DXMesh* mesh;
    D3DXMATRIX world;  // row 4 holds the position
    D3DXVECTOR3 scale;
    D3DXVECTOR3 rotation;  // absolute yaw, pitch, roll in degrees
    D3DXVECTOR3 turn;      // yaw, pitch, roll in degrees accumulated by TurnObject
    D3DXVECTOR3 boundsMin;
    D3DXVECTOR3 boundsMax;
    D3DMATERIAL9 material;  // used while the current layer has no texture
    ObjectList<MeshLayer> layers;
};

// The cube's vertex layout.
struct CubeVertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
static_assert(sizeof(CubeVertex) == 36);
constexpr DWORD kCubeVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;
static_assert(kCubeVertexFvf == 338);

// The first field is the interface, so that a Texture handle reads it
// straight through.
struct Texture {
    IDirect3DTexture9* texture;
    D3DMATERIAL9 material;
    std::int32_t format;
    std::int32_t height;
    std::int32_t width;
};
