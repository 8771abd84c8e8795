// Where each member of a flexible-vertex-format vertex lies: members in a
// fixed order (position, blend weights, normal, point size, diffuse,
// specular, texture coordinate sets), each present when its bit is set.
// Used by the D3DX meshes and the GL device alike.
#pragma once

#include "platform/d3d9.h"

namespace platform {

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

namespace fvf_detail {

constexpr DWORD kXyzw = 0x4002;

// Bytes of the position member (with its blend weights), 0 for none, or -1
// for a position type that does not exist.
inline int PositionBytes(DWORD fvf) {
    switch (fvf & D3DFVF_POSITION_MASK) {
        case 0: return 0;
        case D3DFVF_XYZ: return 12;
        case D3DFVF_XYZRHW: return 16;
        case 0x006: return 16;  // XYZ and one blend weight
        case 0x008: return 20;
        case 0x00A: return 24;
        case 0x00C: return 28;
        case 0x00E: return 32;  // XYZ and five blend weights
        case kXyzw: return 16;
    }
    return -1;
}

// Two bits per set above bit 16 give its float count: 0 -> 2, 1 -> 3, 2 -> 4, 3 -> 1.
inline UINT TexCoordBytes(DWORD fvf, UINT set) {
    static constexpr UINT kFloats[4] = {2, 3, 4, 1};
    return kFloats[(fvf >> (16 + 2 * set)) & 3u] * 4;
}

}  // namespace fvf_detail

// Fills layout and returns true for a format Direct3D accepts; false (and a
// zero size) for an unknown position type or more than eight coordinate sets.
inline bool DescribeFvf(DWORD fvf, FvfLayout* layout) {
    *layout = FvfLayout{};
    const int positionBytes = fvf_detail::PositionBytes(fvf);
    const UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (positionBytes < 0 || texCount > kMaxTexCoordSets) return false;

    FvfLayout l;
    int offset = 0;
    auto take = [&offset](int bytes) {
        const int at = offset;
        offset += bytes;
        return at;
    };
    if (positionBytes > 0) {
        l.position = take(positionBytes);
        l.positionBytes = static_cast<UINT>(positionBytes);
    }
    if (fvf & D3DFVF_NORMAL) l.normal = take(12);
    if (fvf & 0x020) l.pointSize = take(4);  // D3DFVF_PSIZE
    if (fvf & D3DFVF_DIFFUSE) l.diffuse = take(4);
    if (fvf & D3DFVF_SPECULAR) l.specular = take(4);
    l.texCount = texCount;
    for (UINT set = 0; set < texCount; ++set) {
        l.texBytes[set] = fvf_detail::TexCoordBytes(fvf, set);
        l.tex[set] = take(static_cast<int>(l.texBytes[set]));
    }
    l.size = static_cast<UINT>(offset);
    *layout = l;
    return true;
}

}  // namespace platform
