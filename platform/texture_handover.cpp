// Our devices (the GL device, the recording device) are C++ objects of this
// build and say what they offer through their type.
#include "platform/texture_handover.h"

namespace platform {

TextureHandover* TextureHandoverOf(IDirect3DDevice9* device) { return dynamic_cast<TextureHandover*>(device); }

}  // namespace platform
