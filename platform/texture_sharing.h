// A device capability beyond Direct3D 9: a new texture that starts with the
// contents of another without a copy. D3DX's texture loader asks a device
// for it (dynamic_cast) when it is handed a picture the device shows already
// (a video frame asked for again), and copies through LockRect where a
// device lacks it.
#pragma once

#include "platform/d3d9.h"

namespace platform {

class TextureSharing {
public:
    // A texture of source's size, levels, usage, format and pool that holds
    // source's contents. The two share the pixels until one of them is
    // locked for writing (that one then gets its own), so each behaves as a
    // texture of its own. D3DERR_INVALIDCALL when source is not this
    // device's texture or one of its levels is locked for writing.
    virtual HRESULT CreateTextureSharing(IDirect3DTexture9* source, IDirect3DTexture9** texture) = 0;

protected:
    ~TextureSharing() = default;
};

}  // namespace platform
