// The sprite behind D3DXCreateSprite: textured screen-space quads drawn
// through IDirect3DDevice9 calls only, so it works on any device backend.
//
// What it does: Begin sets the states a sprite needs (no lighting, no depth
// test or write, no culling, solid fill, no fog, no alpha test, alpha
// blending SRCALPHA / INVSRCALPHA with D3DXSPRITE_ALPHABLEND and none
// without, stage 0 modulating texture and diffuse for colour and alpha,
// linear filtering without mips, clamped addressing, pre-transformed
// vertices XYZRHW | DIFFUSE | TEX1) after reading back every state it is going
// to change, unless D3DXSPRITE_DONOTSAVESTATE. Draw queues a quad, already
// transformed by the sprite's current transform; Flush and End draw the queue
// with DrawPrimitiveUP, one call per run of quads sharing a texture, in the
// order they were queued. End then sets back exactly the states Begin read.
//
// Pixel placement: a texel-sized quad at integer position (x, y) covers pixel
// (x, y) exactly and samples its texel at the centre, so text drawn at integer
// positions is crisp.
//
// What it does not do: sorting (by texture or depth), billboards, object
// space sprites, projective transforms. The z translation of the transform is
// ignored (depth testing is off while the sprite draws). The transform's x and
// y rows are applied as an affine 2-D map. The sprite keeps nothing on the
// device between End and the next Begin, so OnLostDevice only drops what is
// queued and OnResetDevice has nothing to rebuild.
#pragma once

#include <vector>

#include "platform/d3dx9.h"
#include "platform/ref_counted.h"

namespace platform::text {

// One vertex of a sprite quad: screen position, diffuse colour, texture
// coordinate, in the order the FVF declares them.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 28, "XYZRHW | DIFFUSE | TEX1 is 28 bytes");

constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Sprite final : public RefCounted<ID3DXSprite> {
public:
    explicit Sprite(IDirect3DDevice9* device);
    ~Sprite() override;

    HRESULT Begin(DWORD flags) override;
    HRESULT SetTransform(const D3DXMATRIX* transform) override;
    HRESULT GetTransform(D3DXMATRIX* transform) override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override;
    HRESULT Flush() override;
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

private:
    struct Quad {
        ComRef<IDirect3DTexture9> texture;
        SpriteVertex vertices[6];
    };
    template <class Key>
    struct Saved {
        Key key;
        DWORD value;
    };

    void SaveStates(DWORD flags);
    void ApplyStates(DWORD flags);
    void RestoreStates();
    void DrawQueue();

    ComRef<IDirect3DDevice9> device_;
    D3DXMATRIX transform_{};
    bool begun_ = false;
    std::vector<Quad> queue_;
    std::vector<SpriteVertex> batch_;

    bool saved_ = false;
    std::vector<Saved<D3DRENDERSTATETYPE>> savedRenderStates_;
    std::vector<Saved<D3DTEXTURESTAGESTATETYPE>> savedStageStates_;
    std::vector<Saved<D3DSAMPLERSTATETYPE>> savedSamplerStates_;
    bool savedFvfValid_ = false;
    DWORD savedFvf_ = 0;
    bool savedTextureValid_ = false;
    ComRef<IDirect3DTexture9> savedTexture_;
};

}  // namespace platform::text
