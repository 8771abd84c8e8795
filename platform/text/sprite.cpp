#include "platform/text/sprite.h"

#include <cstddef>
#include <iterator>
#include <new>

namespace platform::text {
namespace {

struct RenderStateValue {
    D3DRENDERSTATETYPE state;
    DWORD value;
};

// States every sprite Begin sets; blending is added by AlphaBlendStates.
constexpr RenderStateValue kSpriteRenderStates[] = {
    {D3DRS_LIGHTING, FALSE},       {D3DRS_ZENABLE, D3DZB_FALSE},     {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE}, {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
};

constexpr RenderStateValue kAlphaBlendOn[] = {
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
};

// Without D3DXSPRITE_ALPHABLEND only the switch is touched: the blend
// factors are left as the caller has them.
constexpr RenderStateValue kAlphaBlendOff[] = {
    {D3DRS_ALPHABLENDENABLE, FALSE},
};

struct StageStateValue {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
};

// Glyph atlases are white with coverage in alpha: modulating with the
// diffuse colour gives text of that colour.
constexpr StageStateValue kSpriteStageStates[] = {
    {D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {D3DTSS_ALPHAOP, D3DTOP_MODULATE}, {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
};

struct SamplerStateValue {
    D3DSAMPLERSTATETYPE state;
    DWORD value;
};

// Clamped so a quad at the edge of a texture does not pick up the opposite
// edge; no mip filter because sprites are drawn at (or near) texel size and
// glyph atlases have a single level.
constexpr SamplerStateValue kSpriteSamplerStates[] = {
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR}, {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
};

template <class F>
void ForEachRenderState(DWORD flags, F&& f) {
    for (const auto& s : kSpriteRenderStates) f(s);
    if (flags & D3DXSPRITE_ALPHABLEND) {
        for (const auto& s : kAlphaBlendOn) f(s);
    } else {
        for (const auto& s : kAlphaBlendOff) f(s);
    }
}

D3DXMATRIX IdentityMatrix() {
    D3DXMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

Sprite::Sprite(IDirect3DDevice9* device) : device_(ComRef<IDirect3DDevice9>::Share(device)) {
    transform_ = IdentityMatrix();
}

Sprite::~Sprite() {
    // Ending inside Begin puts the caller's states back before the sprite goes.
    if (begun_) End();
}

HRESULT Sprite::Begin(DWORD flags) {
    if (begun_) return D3DERR_INVALIDCALL;
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) SaveStates(flags);
    ApplyStates(flags);
    begun_ = true;
    return S_OK;
}

HRESULT Sprite::SetTransform(const D3DXMATRIX* transform) {
    if (transform == nullptr) return D3DERR_INVALIDCALL;
    transform_ = *transform;
    return S_OK;
}

HRESULT Sprite::GetTransform(D3DXMATRIX* transform) {
    if (transform == nullptr) return D3DERR_INVALIDCALL;
    *transform = transform_;
    return S_OK;
}

HRESULT Sprite::Draw(IDirect3DTexture9* texture, const RECT* src, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR color) {
    if (!begun_ || texture == nullptr) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
        return D3DERR_INVALIDCALL;

    const RECT part = src != nullptr ? *src : RECT{0, 0, LONG(desc.Width), LONG(desc.Height)};
    const float left = (position != nullptr ? position->x : 0.0f) - (center != nullptr ? center->x : 0.0f);
    const float top = (position != nullptr ? position->y : 0.0f) - (center != nullptr ? center->y : 0.0f);
    const float width = float(part.right - part.left);
    const float height = float(part.bottom - part.top);
    const float u0 = float(part.left) / float(desc.Width), u1 = float(part.right) / float(desc.Width);
    const float v0 = float(part.top) / float(desc.Height), v1 = float(part.bottom) / float(desc.Height);

    // Row vectors: (x, y, 0, 1) * transform. Direct3D puts pixel centres at
    // integer screen coordinates, so the quad's edges go half a pixel up and
    // left: a texel at integer (x, y) then lands exactly on pixel (x, y).
    const auto corner = [&](float x, float y, float u, float v) {
        const D3DXMATRIX& m = transform_;
        return SpriteVertex{x * m._11 + y * m._21 + m._41 - 0.5f,
                            x * m._12 + y * m._22 + m._42 - 0.5f,
                            0.0f,
                            1.0f,
                            color,
                            u,
                            v};
    };
    const SpriteVertex tl = corner(left, top, u0, v0);
    const SpriteVertex tr = corner(left + width, top, u1, v0);
    const SpriteVertex bl = corner(left, top + height, u0, v1);
    const SpriteVertex br = corner(left + width, top + height, u1, v1);

    try {
        queue_.push_back(Quad{ComRef<IDirect3DTexture9>::Share(texture), {tl, tr, bl, bl, tr, br}});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT Sprite::Flush() {
    if (!begun_) return D3DERR_INVALIDCALL;
    DrawQueue();
    return S_OK;
}

HRESULT Sprite::End() {
    if (!begun_) return D3DERR_INVALIDCALL;
    DrawQueue();
    RestoreStates();
    begun_ = false;
    return S_OK;
}

HRESULT Sprite::OnLostDevice() {
    // Nothing of the sprite lives on the device; what is queued would be drawn
    // on a device that can no longer draw, so it goes.
    queue_.clear();
    return S_OK;
}

HRESULT Sprite::OnResetDevice() { return S_OK; }

void Sprite::SaveStates(DWORD flags) {
    IDirect3DDevice9* d = device_.Get();
    savedRenderStates_.clear();
    savedStageStates_.clear();
    savedSamplerStates_.clear();
    // A state the device cannot report is neither saved nor restored.
    ForEachRenderState(flags, [&](const RenderStateValue& s) {
        DWORD value = 0;
        if (SUCCEEDED(d->GetRenderState(s.state, &value))) savedRenderStates_.push_back({s.state, value});
    });
    for (const auto& s : kSpriteStageStates) {
        DWORD value = 0;
        if (SUCCEEDED(d->GetTextureStageState(0, s.state, &value))) savedStageStates_.push_back({s.state, value});
    }
    for (const auto& s : kSpriteSamplerStates) {
        DWORD value = 0;
        if (SUCCEEDED(d->GetSamplerState(0, s.state, &value))) savedSamplerStates_.push_back({s.state, value});
    }
    savedFvfValid_ = SUCCEEDED(d->GetFVF(&savedFvf_));
    savedTextureValid_ = SUCCEEDED(d->GetTexture(0, savedTexture_.Put()));
    saved_ = true;
}

void Sprite::ApplyStates(DWORD flags) {
    IDirect3DDevice9* d = device_.Get();
    ForEachRenderState(flags, [&](const RenderStateValue& s) { d->SetRenderState(s.state, s.value); });
    for (const auto& s : kSpriteStageStates) d->SetTextureStageState(0, s.state, s.value);
    for (const auto& s : kSpriteSamplerStates) d->SetSamplerState(0, s.state, s.value);
    d->SetFVF(kSpriteFvf);
}

void Sprite::RestoreStates() {
    if (!saved_) return;
    IDirect3DDevice9* d = device_.Get();
    for (const auto& s : savedRenderStates_) d->SetRenderState(s.key, s.value);
    for (const auto& s : savedStageStates_) d->SetTextureStageState(0, s.key, s.value);
    for (const auto& s : savedSamplerStates_) d->SetSamplerState(0, s.key, s.value);
    if (savedFvfValid_) d->SetFVF(savedFvf_);
    if (savedTextureValid_) d->SetTexture(0, savedTexture_.Get());
    savedTexture_.Reset();
    saved_ = false;
}

void Sprite::DrawQueue() {
    IDirect3DDevice9* d = device_.Get();
    size_t first = 0;
    while (first < queue_.size()) {
        IDirect3DTexture9* texture = queue_[first].texture.Get();
        batch_.clear();
        size_t next = first;
        for (; next < queue_.size() && queue_[next].texture.Get() == texture; ++next)
            batch_.insert(batch_.end(), std::begin(queue_[next].vertices), std::end(queue_[next].vertices));
        d->SetTexture(0, texture);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(batch_.size() / 3), batch_.data(), sizeof(SpriteVertex));
        first = next;
    }
    queue_.clear();
}

}  // namespace platform::text

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (sprite == nullptr) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *sprite = new (std::nothrow) platform::text::Sprite(device);
    return *sprite != nullptr ? S_OK : E_OUTOFMEMORY;
}
