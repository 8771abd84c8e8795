// A device capability beyond Direct3D 9: a texture level filled straight from
// rows in the caller's memory, with no copy of them kept beside the device's
// own. D3DX's loader asks a device for it (dynamic_cast) for a picture whose
// rows are texels already (32-bit DIB rows into an X8R8G8B8 texture: a video
// frame a pass), and locks and writes the level where a device lacks it.
#pragma once

#include "platform/d3d9.h"

namespace platform {

class TextureUpload {
public:
    // Fills the one level of texture, an X8R8G8B8 texture of this device
    // with a single level, from its height rows of width * 4 bytes: the top
    // row at `top`, each next one `pitch` bytes further on (negative for rows
    // stored bottom-up, as in a DIB). The rows are read before the call
    // returns. D3DERR_INVALIDCALL for any other texture, a pitch shorter than
    // a row, or while the level is locked; the texture is then unchanged.
    virtual HRESULT FillTextureFromRows(IDirect3DTexture9* texture, const BYTE* top, INT pitch) = 0;

protected:
    ~TextureUpload() = default;
};

}  // namespace platform
