// Where each member of a flexible-vertex-format vertex lies. Internal to
// platform/d3dx.
#pragma once

#include "platform/d3d9.h"

namespace platform::d3dx {

constexpr int kMaxTexCoordSets = 8;

// Byte offsets of the members a format has; -1 for the members it lacks.
struct FvfLayout {
    UINT size = 0;
    int position = -1;
    UINT positionBytes = 0;
    int normal = -1;
    int pointSize = -1;
    int diffuse = -1;
    int specular = -1;
    UINT texCount = 0;
    int tex[kMaxTexCoordSets] = {};
    UINT texBytes[kMaxTexCoordSets] = {};
};

// Fills layout and returns true for a format Direct3D accepts; false (and a
// zero size) for an unknown position type or more than eight coordinate sets.
bool DescribeFvf(DWORD fvf, FvfLayout* layout);

}  // namespace platform::d3dx
