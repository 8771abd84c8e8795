// Direct3D 9 enumerations to their OpenGL counterparts.
//
// Each lookup answers nullopt for a value Direct3D does not define (or that
// this device does not support), so a caller keeps its current GL state
// instead of sending garbage.
#pragma once

#include <optional>

#include "platform/d3d9.h"
#include "platform/gl/gl_api.h"

namespace platform::gl {

std::optional<GLenum> BlendFactor(DWORD d3dBlend);
std::optional<GLenum> CompareFunction(DWORD d3dCompare);
std::optional<GLenum> AddressMode(DWORD d3dAddress);
std::optional<GLenum> PolygonMode(DWORD d3dFill);

// Direct3D's front faces wind clockwise on screen; the device sets
// glFrontFace(GL_CW) once, so CCW culling culls GL's back faces.
struct CullSetting {
    bool enabled;
    GLenum face;
};
std::optional<CullSetting> CullMode(DWORD d3dCull);

// Direct3D splits minification into a texel filter and a mip filter; GL has
// one enum for both. Unknown filters count as POINT, unknown mip filters as NONE.
GLenum MinFilter(DWORD d3dMinFilter, DWORD d3dMipFilter);
GLenum MagFilter(DWORD d3dMagFilter);

}  // namespace platform::gl
