// A device capability beyond Direct3D 9: the caller names the texture that
// the texture it makes next replaces. The video step holds the frame shown
// until the next one exists (a frame that fails leaves the last picture), so
// without this a frame-sized texture would be held twice at that moment;
// and a frame asked for again would be taken again, though the texture
// shown has it already. The engine asks a device for it (TextureHandoverOf)
// and does without where a device lacks it.
#pragma once

#include "platform/d3d9.h"

namespace platform {

class TextureHandover {
public:
    // Whether the rows of the next texture are those the outgoing one was
    // filled from (the same frame of the same stream).
    enum class Rows { kNew, kSameAsOutgoing };

    // The caller releases `outgoing` as soon as a texture of its size and
    // format has been filled from rows (TextureUpload::FillTextureFromRows):
    // that fill may write into outgoing's storage instead of taking its own,
    // or, for Rows::kSameAsOutgoing, keep what outgoing holds without
    // taking the rows at all; outgoing's contents are unknown from then on.
    // Only the next such fill may (a refused fill takes nothing); null
    // withdraws the offer.
    virtual void OfferStorage(IDirect3DTexture9* outgoing, Rows rows) = 0;

protected:
    ~TextureHandover() = default;
};

// The device's offer, or null where it makes none: our own devices answer
// for themselves; a device of the system's Direct3D (the Windows build)
// never offers it, and is never asked what it is beyond Direct3D 9.
TextureHandover* TextureHandoverOf(IDirect3DDevice9* device);

}  // namespace platform
