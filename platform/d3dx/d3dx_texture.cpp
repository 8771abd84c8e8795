// Textures: empty ones with D3DX's size and format defaults, and ones filled
// from a packed DIB in memory. Both ask the device's CreateTexture and fill
// levels through LockRect, so they work on any device.
//
// A DIB shown at its own size in one 32-bit level, without a colour key (a
// video frame a pass), goes to the device as it is where its rows are texels
// already (plain 32-bit pixels into X8R8G8B8) and the device takes rows
// (platform/texture_upload.h). Otherwise it is converted row by row straight
// into the locked level, which asks for no cleared memory (D3DLOCK_DISCARD),
// and there, when the DIB
// holds the very picture of the texture bound to stage 0 (where a video
// texture drawn each frame is found when the frame is asked for again), the
// new texture is made as a copy of that one: shared without a copy where
// the device can (platform/texture_sharing.h), else copied row by row; the
// DIB is not converted again either way.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/d3dx/argb_image.h"
#include "platform/d3dx9.h"
#include "platform/ref_counted.h"
#include "platform/texture_sharing.h"
#include "platform/texture_upload.h"

namespace platform::d3dx {
namespace {

constexpr UINT kDefaultSide = 256;

UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT side = std::max(width, height); side > 1; side /= 2) ++levels;
    return levels;
}

// D3DX_DEFAULT takes the other side (256 when both are default); 0 is 1.
void ChooseSize(UINT* width, UINT* height) {
    if (*width == D3DX_DEFAULT && *height == D3DX_DEFAULT) *width = *height = kDefaultSide;
    if (*width == D3DX_DEFAULT) *width = *height;
    if (*height == D3DX_DEFAULT) *height = *width;
    *width = std::max(*width, 1u);
    *height = std::max(*height, 1u);
}

// 0 and D3DX_DEFAULT ask for the whole chain; more levels than the chain has
// are cut to it.
UINT ChooseLevels(UINT mipLevels, UINT width, UINT height) {
    const UINT full = FullChainLevels(width, height);
    return (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? 0 : std::min(mipLevels, full);
}

// Our devices keep no 24-bit textures: R8G8B8 becomes X8R8G8B8, the same
// colours in 32 bits.
D3DFORMAT ChooseFormat(D3DFORMAT format, D3DFORMAT fallback) {
    if (format == D3DFMT_UNKNOWN || DWORD{format} == D3DX_DEFAULT) return fallback;
    if (format == D3DFMT_R8G8B8) return D3DFMT_X8R8G8B8;
    return format;
}

bool WritePixel(BYTE* at, D3DFORMAT format, std::uint32_t argb) {
    const BYTE a = BYTE(argb >> 24), r = BYTE(argb >> 16), g = BYTE(argb >> 8), b = BYTE(argb);
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            std::memcpy(at, &argb, 4);
            return true;
        case D3DFMT_R8G8B8:
            at[0] = b, at[1] = g, at[2] = r;
            return true;
        case D3DFMT_R5G6B5: {
            const auto packed = static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
            std::memcpy(at, &packed, 2);
            return true;
        }
        case D3DFMT_A8:
            *at = a;
            return true;
        default:
            return false;
    }
}

UINT PixelBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
            return 2;
        case D3DFMT_A8:
            return 1;
        default:
            return 0;
    }
}

// Copies image into one level; the locked rows run top-down, Pitch apart.
HRESULT FillLevel(IDirect3DTexture9* texture, UINT level, D3DFORMAT format, const ArgbImage& image) {
    const UINT bytes = PixelBytes(format);
    if (bytes == 0) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked;
    HRESULT result = texture->LockRect(level, &locked, nullptr, D3DLOCK_DISCARD);
    if (FAILED(result)) return result;
    const bool sameLayout = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
    for (UINT y = 0; y < image.height; ++y) {
        BYTE* row = static_cast<BYTE*>(locked.pBits) + std::ptrdiff_t{locked.Pitch} * y;
        const std::uint32_t* from = &image.pixels[std::size_t{y} * image.width];
        if (sameLayout) {
            std::memcpy(row, from, std::size_t{image.width} * 4);
        } else {
            for (UINT x = 0; x < image.width; ++x) WritePixel(row + x * bytes, format, from[x]);
        }
    }
    return texture->UnlockRect(level);
}

// Level 0 from the picture at the level's real size, each further level from
// the one above it.
HRESULT FillLevels(IDirect3DTexture9* texture, const ArgbImage& picture, DWORD filter, DWORD mipFilter) {
    // A level of the picture's own size is filled from the picture itself:
    // a video frame a pass is not worth a copy.
    const ArgbImage* level = &picture;
    ArgbImage scaled;
    for (UINT i = 0; i < texture->GetLevelCount(); ++i) {
        D3DSURFACE_DESC desc;
        HRESULT result = texture->GetLevelDesc(i, &desc);
        if (FAILED(result)) return result;
        // A mip filter of "none" still has to shrink: take the nearest pixel.
        const DWORD levelFilter = i == 0 ? filter : (mipFilter == D3DX_FILTER_NONE ? D3DX_FILTER_POINT : mipFilter);
        if (desc.Width != level->width || desc.Height != level->height) {
            scaled = Resample(*level, desc.Width, desc.Height, levelFilter);
            level = &scaled;
        }
        result = FillLevel(texture, i, desc.Format, *level);
        if (FAILED(result)) return result;
    }
    return S_OK;
}

// A colour key turns the pixels of exactly that colour (alpha included)
// into transparent black before any scaling.
void ApplyColorKey(ArgbImage& picture, D3DCOLOR colorKey) {
    if (colorKey == 0) return;
    std::replace(picture.pixels.begin(), picture.pixels.end(), std::uint32_t{colorKey}, std::uint32_t{0});
}

// Locks a level for as long as the object lives.
class LevelLock {
public:
    LevelLock(IDirect3DTexture9* texture, UINT level, DWORD flags) : texture_(texture), level_(level) {
        locked_ = texture->LockRect(level, &rect_, nullptr, flags) == S_OK && rect_.pBits != nullptr;
    }
    ~LevelLock() {
        if (locked_) texture_->UnlockRect(level_);
    }
    LevelLock(const LevelLock&) = delete;
    LevelLock& operator=(const LevelLock&) = delete;

    bool locked() const { return locked_; }
    BYTE* bits() const { return static_cast<BYTE*>(rect_.pBits); }
    INT pitch() const { return rect_.Pitch; }

private:
    IDirect3DTexture9* texture_;
    UINT level_;
    D3DLOCKED_RECT rect_{};
    bool locked_ = false;
};

// What a texture made straight from a DIB is: one level of the DIB's size.
struct DirectTexture {
    UINT width, height;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

// The texture bound to stage 0 when it is such a texture and holds exactly
// the DIB's picture; null otherwise.
platform::ComRef<IDirect3DTexture9> BoundTextureShowing(IDirect3DDevice9* device, const DibPixels& dib,
                                                        const DirectTexture& wanted) {
    platform::ComRef<IDirect3DTexture9> bound;
    if (device->GetTexture(0, bound.Put()) != S_OK || !bound || bound->GetLevelCount() != 1) return {};
    D3DSURFACE_DESC desc{};
    if (bound->GetLevelDesc(0, &desc) != S_OK || desc.Width != wanted.width || desc.Height != wanted.height ||
        desc.Format != wanted.format || desc.Usage != wanted.usage || desc.Pool != wanted.pool)
        return {};
    const LevelLock held(bound.Get(), 0, D3DLOCK_READONLY);
    if (!held.locked() || !dib.Matches(held.bits(), held.pitch())) return {};
    return bound;
}

// A new texture with the contents of shown.
HRESULT CopyOf(IDirect3DDevice9* device, IDirect3DTexture9* shown, const DirectTexture& wanted,
               IDirect3DTexture9** texture) {
    if (auto* sharing = dynamic_cast<platform::TextureSharing*>(device))
        if (sharing->CreateTextureSharing(shown, texture) == S_OK) return S_OK;
    platform::ComRef<IDirect3DTexture9> made;
    HRESULT result = device->CreateTexture(wanted.width, wanted.height, 1, wanted.usage, wanted.format, wanted.pool,
                                           made.Put(), nullptr);
    if (FAILED(result)) return result;
    {
        const LevelLock from(shown, 0, D3DLOCK_READONLY);
        const LevelLock to(made.Get(), 0, D3DLOCK_DISCARD);
        if (!from.locked() || !to.locked()) return D3DERR_INVALIDCALL;
        for (UINT y = 0; y < wanted.height; ++y)
            std::memcpy(to.bits() + std::ptrdiff_t{to.pitch()} * y, from.bits() + std::ptrdiff_t{from.pitch()} * y,
                        std::size_t{wanted.width} * 4);
    }
    *texture = made.Get();
    made.Get()->AddRef();
    return S_OK;
}

// Rows that are texels already, handed to a device that takes them as they
// are: no lock, no copy of the picture beside the device's own, and no
// comparison with the texture shown, which such a device holds only in GL
// (reading it back costs what this upload does). False where the picture or
// the device does not allow it; else *result says how it went.
bool UploadDirect(IDirect3DDevice9* device, const DibPixels& dib, const DirectTexture& wanted,
                  IDirect3DTexture9** texture, HRESULT* result) {
    auto* upload = dynamic_cast<platform::TextureUpload*>(device);
    if (!upload || !dib.RowsAreTexels() || wanted.format != D3DFMT_X8R8G8B8) return false;
    platform::ComRef<IDirect3DTexture9> made;
    *result = device->CreateTexture(wanted.width, wanted.height, 1, wanted.usage, wanted.format, wanted.pool,
                                    made.Put(), nullptr);
    if (FAILED(*result)) return true;
    *result = upload->FillTextureFromRows(made.Get(), dib.TopRow(), dib.RowStep());
    if (FAILED(*result)) return true;
    *texture = made.Get();
    made.Get()->AddRef();
    return true;
}

HRESULT LoadDirect(IDirect3DDevice9* device, const DibPixels& dib, const DirectTexture& wanted,
                   IDirect3DTexture9** texture) {
    if (HRESULT uploaded = S_OK; UploadDirect(device, dib, wanted, texture, &uploaded)) return uploaded;
    if (auto shown = BoundTextureShowing(device, dib, wanted)) return CopyOf(device, shown.Get(), wanted, texture);
    platform::ComRef<IDirect3DTexture9> made;
    HRESULT result = device->CreateTexture(wanted.width, wanted.height, 1, wanted.usage, wanted.format, wanted.pool,
                                           made.Put(), nullptr);
    if (FAILED(result)) return result;
    {
        const LevelLock level(made.Get(), 0, D3DLOCK_DISCARD);
        if (!level.locked()) return D3DERR_INVALIDCALL;
        dib.WriteTo(level.bits(), level.pitch());
    }
    *texture = made.Get();
    made.Get()->AddRef();
    return S_OK;
}

HRESULT LoadDib(IDirect3DDevice9* device, const void* srcData, UINT srcSize, UINT width, UINT height,
                UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                D3DCOLOR colorKey, IDirect3DTexture9** texture) {
    DibPixels dib;
    HRESULT result = dib.Open(srcData, srcSize);
    if (FAILED(result)) return result;
    if (width == 0 || width == D3DX_DEFAULT) width = dib.width();
    if (height == 0 || height == D3DX_DEFAULT) height = dib.height();
    if (width > kMaxImageSide || height > kMaxImageSide) return D3DERR_INVALIDCALL;
    // The picture has no alpha of its own; a colour key makes some.
    const D3DFORMAT fallback = colorKey ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    const D3DFORMAT chosen = ChooseFormat(format, fallback);
    const UINT levels = ChooseLevels(mipLevels, width, height);
    const bool oneLevel = levels == 1 || (levels == 0 && FullChainLevels(width, height) == 1);
    if (colorKey == 0 && oneLevel && width == dib.width() && height == dib.height() &&
        (chosen == D3DFMT_X8R8G8B8 || chosen == D3DFMT_A8R8G8B8))
        return LoadDirect(device, dib, {width, height, usage, chosen, pool}, texture);

    ArgbImage picture;
    result = ReadPackedDib(srcData, srcSize, &picture);
    if (FAILED(result)) return result;
    return CreateTextureFromImage(device, picture, width, height, mipLevels, usage, format, fallback, pool, filter,
                                  mipFilter, colorKey, texture);
}

}  // namespace

HRESULT CreateTextureFromImage(IDirect3DDevice9* device, ArgbImage& picture, UINT width, UINT height,
                               UINT mipLevels, DWORD usage, D3DFORMAT format, D3DFORMAT fallback, D3DPOOL pool,
                               DWORD filter, DWORD mipFilter, D3DCOLOR colorKey, IDirect3DTexture9** texture) {
    if (width == 0 || width == D3DX_DEFAULT) width = picture.width;
    if (height == 0 || height == D3DX_DEFAULT) height = picture.height;
    if (width > kMaxImageSide || height > kMaxImageSide) return D3DERR_INVALIDCALL;
    ApplyColorKey(picture, colorKey);
    const D3DFORMAT chosen = ChooseFormat(format, fallback);

    IDirect3DTexture9* made = nullptr;
    HRESULT result = device->CreateTexture(width, height, ChooseLevels(mipLevels, width, height), usage, chosen, pool,
                                           &made, nullptr);
    if (FAILED(result)) return result;
    result = FillLevels(made, picture, filter, mipFilter);
    if (FAILED(result)) {
        made->Release();
        return result;
    }
    *texture = made;
    return S_OK;
}

}  // namespace platform::d3dx


HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    using namespace platform::d3dx;
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    ChooseSize(&width, &height);
    const HRESULT made = device->CreateTexture(width, height, ChooseLevels(mipLevels, width, height), usage,
                                               ChooseFormat(format, D3DFMT_A8R8G8B8), pool, texture, nullptr);
    // The texels are left as the device makes them, as D3DX does.
    return made;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* srcData, UINT srcSize,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                            D3DCOLOR colorKey, void* srcInfo, void* palette,
                                            IDirect3DTexture9** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !srcData || srcInfo || palette) return D3DERR_INVALIDCALL;
    try {
        return platform::d3dx::LoadDib(device, srcData, srcSize, width, height, mipLevels, usage, format, pool,
                                       filter, mipFilter, colorKey, texture);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
