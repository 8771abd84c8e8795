// Scene objects: cameras, lights, the cube mesh, transforms, textures and
// the texture layers of meshes. The commands are in <cube/engine.h>; these
// are the routines and values under them.
#pragma once

#include "engine/core/engine_state.h"

// Degrees to radians for meshes, cameras and texts.
constexpr double kDegreeFactor = 0.017453;

int ComputeMeshBounds(ObjectHandle mesh);
// (u, v) of the cube's 24 vertices, four a face.
extern const float CubeTexCoords[24][2];

void UpdateMeshWorld(Mesh& mesh);

ObjectHandle AddTextureLevels(int width, int height, int mipLevels);
// Binds (texture != 0) or clears (texture == 0) layer 0..10 of a mesh.
int SetMeshLayerTexture(ObjectHandle mesh, ObjectHandle texture, int layer);
