// Textures, vertex buffers and index buffers of the GL device.
//
// Each resource keeps its contents in CPU memory and mirrors them into one GL
// object. Locks hand out the CPU copy. Because the CPU copy is the truth, the
// device can drop every GL object (a lost context) and build them again
// later. A resource may outlive its device: it then keeps working on its CPU
// copy alone.
//
// Buffers upload what an unlock may have changed at once. Textures wait
// until a draw is about to read them: a texture made, filled and drawn
// reaches GL once (storage without data when it is made, its contents at
// the draw), however often it was locked in between. A released texture
// leaves its GL texture to the device's pool, and the next texture of the
// same size and format takes it instead of making a new one. A texture
// whose contents turn out to be the ones its GL texture already holds, or
// the ones of the texture of its size and format released last (a video
// frame shown again, in a new texture), uploads nothing: in the second case
// it swaps GL textures with the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d9.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_objects.h"
#include "platform/gl/gl_state_cache.h"
#include "platform/ref_counted.h"

namespace platform::gl {

// Something whose GL objects the device can drop and rebuild.
class GpuResource {
public:
    // Builds the GL objects from the CPU copy; the context is current.
    virtual void CreateGpuObjects() = 0;
    // contextAlive: delete the names; otherwise just forget them.
    virtual void DestroyGpuObjects(bool contextAlive) = 0;

protected:
    ~GpuResource() = default;
};

// GL textures of released textures, by size and format, with the contents
// they hold where those are known; the one given up longest ago goes first.
class TexturePool {
public:
    struct Key {
        UINT width, height, levels;
        D3DFORMAT format;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        TextureName name;
        // Level 0 as GL holds it; empty when not known.
        std::vector<std::uint8_t> contents;
    };
    static constexpr std::size_t kCapacity = 4;

    explicit TexturePool(GlStateCache& cache) : cache_(cache) {}
    void Put(Entry entry);
    // The entry of that key given up last; nothing when there is none.
    std::optional<Entry> Take(const Key& key);
    // That entry, left in the pool; null when there is none.
    Entry* Latest(const Key& key);
    // contextAlive: delete the names; otherwise just forget them.
    void Drop(bool contextAlive);

private:
    GlStateCache& cache_;
    std::vector<Entry> entries_;  // oldest first
};

// What a device shares with the resources it made.
struct DeviceShared {
    Counters counters;
    GlStateCache cache{counters};
    TexturePool texturePool{cache};
    // Null once the device is gone.
    GlContext* context = nullptr;
    // GL objects exist and GL may be called.
    bool gpuReady = false;
    GLint maxTextureSize = 2048;
    // The context has glClipControl (gl_back_buffer.h says what for).
    bool clipControl = false;
    std::vector<GpuResource*> resources;

    // True when GL work may be done now (and the context is made current).
    bool BeginGpuWork() { return gpuReady && context && context->MakeCurrent(); }
    void Register(GpuResource* resource);
    void Unregister(GpuResource* resource);
};

class GlTexture final : public RefCounted<IDirect3DTexture9>, private GpuResource {
public:
    // Validates the arguments as CreateTexture does; S_OK and *texture set, or
    // an error and *texture untouched.
    static HRESULT Create(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);

    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    // The GL texture with every level up to date, for a draw about to read
    // it; GL work may be done (BeginGpuWork).
    GLuint Prepare();
    const DeviceShared* Owner() const { return shared_.get(); }

private:
    GlTexture(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
              D3DFORMAT format, D3DPOOL pool);
    ~GlTexture();

    void CreateGpuObjects() override;
    void DestroyGpuObjects(bool contextAlive) override;

    TexturePool::Key PoolKey() const { return {width_, height_, levels_, format_}; }
    UINT LevelWidth(UINT level) const;
    UINT LevelHeight(UINT level) const;
    UINT Pitch(UINT level) const;
    void UploadLevel(UINT level);
    // True when a GL texture at hand holds exactly the contents of level 0:
    // this texture's own, or the pool's latest of its size and format, which
    // it then swaps for its own.
    bool FindLevelZeroInGl();

    std::shared_ptr<DeviceShared> shared_;
    UINT width_, height_, levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    UINT bytesPerPixel_;
    std::vector<std::vector<std::uint8_t>> pixels_;
    std::vector<bool> locked_;
    std::vector<DWORD> lockFlags_;
    // Levels whose GL copy is behind the CPU copy.
    std::vector<bool> stale_;
    // What the GL texture taken from the pool holds in level 0, until the
    // first upload; empty when not known.
    std::vector<std::uint8_t> heldContents_;
    // Set once the caller writes a smaller level itself: from then on the
    // device no longer derives the chain from level 0.
    bool callerFillsMips_ = false;
    TextureName name_;
};

// The CPU copy and GL buffer behind a vertex or index buffer.
class BufferStore final : private GpuResource {
public:
    BufferStore(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic);
    ~BufferStore();
    BufferStore(const BufferStore&) = delete;
    BufferStore& operator=(const BufferStore&) = delete;

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags);
    // changed: set when the unlock may have changed bytes.
    HRESULT Unlock(bool* changed);
    UINT Size() const { return static_cast<UINT>(bytes_.size()); }
    const std::uint8_t* Bytes() const { return bytes_.data(); }
    GLuint Name() const { return name_.Get(); }
    const DeviceShared* Owner() const { return shared_.get(); }

private:
    void CreateGpuObjects() override;
    void DestroyGpuObjects(bool contextAlive) override;

    std::shared_ptr<DeviceShared> shared_;
    std::vector<std::uint8_t> bytes_;
    bool dynamic_;
    int lockCount_ = 0;
    std::size_t dirtyBegin_ = 0, dirtyEnd_ = 0;
    BufferName name_;
};

class GlVertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
public:
    static HRESULT Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage,
                          IDirect3DVertexBuffer9** buffer);

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    UINT GetSize() override;

    GLuint Name() const { return store_.Name(); }
    const DeviceShared* Owner() const { return store_.Owner(); }

private:
    GlVertexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic);
    ~GlVertexBuffer() = default;

    BufferStore store_;
};

class GlIndexBuffer final : public RefCounted<IDirect3DIndexBuffer9> {
public:
    static HRESULT Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, D3DFORMAT format,
                          IDirect3DIndexBuffer9** buffer);

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    UINT GetSize() override;
    D3DFORMAT GetFormat() override;

    GLuint Name() const { return store_.Name(); }
    const DeviceShared* Owner() const { return store_.Owner(); }
    UINT IndexSize() const { return format_ == D3DFMT_INDEX32 ? 4u : 2u; }
    // Smallest and largest index of the whole buffer, cached until the next
    // writing unlock: when those fit a draw, every part of the buffer does.
    void WholeRange(std::uint32_t* lowest, std::uint32_t* highest);
    // Smallest and largest index in [first, first + count), which the caller
    // has checked lies inside the buffer.
    void ScanRange(UINT first, UINT count, std::uint32_t* lowest, std::uint32_t* highest) const;

private:
    GlIndexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic,
                  D3DFORMAT format);
    ~GlIndexBuffer() = default;

    D3DFORMAT format_;
    BufferStore store_;
    bool wholeRangeKnown_ = false;
    std::uint32_t wholeLowest_ = 0, wholeHighest_ = 0;
};

}  // namespace platform::gl
