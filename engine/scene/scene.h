// Scene objects: cameras, lights, the cube mesh, transforms, textures and
// the texture layers of meshes.
#pragma once

#include "engine/core/engine_state.h"

// Degrees to radians for meshes, cameras and texts.
constexpr double kDegreeFactor = 0.017453;

ObjectHandle AddCamera();

// type 2 point, 3 spot, anything else directional.
ObjectHandle AddLight(int type);

ObjectHandle AddCubeMesh();
int ComputeMeshBounds(ObjectHandle mesh);
// (u, v) of the cube's 24 vertices, four a face.
extern const float CubeTexCoords[24][2];

// Places a mesh or a light. 1, or 0 when the handle names neither.
int SetObjectPosition(ObjectHandle handle, float x, float y, float z);
// Turns a mesh or a light by angles given per 1/60 second, scaled by the
// last frame time. 0 when FrameSeconds is not positive or the handle names
// neither.
int TurnObject(ObjectHandle handle, float yaw, float pitch, float roll);
void UpdateMeshWorld(Mesh& mesh);

ObjectHandle AddTexture(int width, int height);
ObjectHandle AddTextureLevels(int width, int height, int mipLevels);
int SetMeshTexture(ObjectHandle mesh, ObjectHandle texture);
// Binds (texture != 0) or clears (texture == 0) layer 0..10 of a mesh.
int SetMeshLayerTexture(ObjectHandle mesh, ObjectHandle texture, int layer);
