// The system's Direct3D offers nothing beyond Direct3D 9: the video step
// makes each frame's texture anew and lets the old one go afterwards, as
// the engine's own steps say. A COM object of the system is never asked
// what it is beyond its interface.
#include "platform/texture_handover.h"

namespace platform {

TextureHandover* TextureHandoverOf(IDirect3DDevice9*) { return nullptr; }

}  // namespace platform
