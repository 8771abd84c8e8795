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
// reaches GL once (storage without data, then its contents, at the draw),
// however often it was locked in between.
//
// Texture pixels cost what they must. A level gets its memory at its first
// lock, not before; a lock with D3DLOCK_DISCARD (the caller writes it all)
// gets memory that is not cleared first, taken where it can be from a
// texture released before (the video step makes one frame-sized texture a
// pass). A texture made as a copy of another (CreateTextureSharing, which
// D3DX's loader uses for a frame it has just shown) shares the other's
// pixels until one of them writes its own: nothing is copied. Every write
// gives a level's contents a new version number, and the GL textures know
// which version of level 0 they hold: a released texture leaves its GL
// texture to the device's pool, and the next texture of its size and format
// takes the one that holds its own contents (nothing uploaded) or else the
// one given up first. Contents are told equal by these versions alone, never
// by comparing pixels, so nothing frame-sized is kept for a comparison.
//
// A texture filled from the caller's rows (FillFromRows, D3DX's loader for a
// video frame a pass) is uploaded at once and keeps no CPU copy: its GL
// texture holds the only one. Bottom-up rows (a DIB's) go in one upload as
// they lie, bottom row first, and draws read the texture with v flipped:
// GL takes no negative row step, and one upload a row costs twice one
// upload at 1080p. That frame would otherwise be held three times
// (the decoder's picture, the CPU copy, GL's), and it is replaced a pass
// later. The video step fills the new frame's texture while it still holds
// the one before, which it lets go of only once the new one exists (a frame
// that fails leaves the last picture); it offers the old one's storage
// (TextureHandover), and the fill writes into that GL texture rather than a
// second frame-sized one, or, for the same frame asked for again, keeps
// what that GL texture holds and uploads nothing. A lock of such a level
// reads it back from GL; so does dropping the GL objects while
// the context lives (Reset, a simulated loss). Only a context that is itself
// lost (a GPU reset) takes such contents with it: the level then reads as
// zeros.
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

// GL textures of released textures, by size and format, with the version
// of level 0 they hold (0: not known); the one given up longest ago goes
// first when the pool is full.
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
        std::uint64_t heldVersion = 0;
        bool rowsBottomUp = false;  // GlTexture::RowsBottomUp of what it holds
    };
    static constexpr std::size_t kCapacity = 4;

    explicit TexturePool(GlStateCache& cache) : cache_(cache) {}
    void Put(Entry entry);
    // The entry of that key that holds version (when version is not 0), else
    // the one of that key given up first: the one written next should be
    // the one the rasteriser has long finished reading (a texture released
    // now may still be read by the frame before, which a write would have
    // to wait for). Nothing when there is none.
    std::optional<Entry> Take(const Key& key, std::uint64_t version);
    // contextAlive: delete the names; otherwise just forget them.
    void Drop(bool contextAlive);

private:
    GlStateCache& cache_;
    std::vector<Entry> entries_;  // oldest first
};

// Pixel memory given back by released textures, for the next lock that
// overwrites a whole level of that size. Holds a few blocks; the oldest goes.
class SpareMemory {
public:
    static constexpr std::size_t kCapacity = 2;
    // A block of exactly size bytes, contents undefined; null when none.
    std::unique_ptr<std::uint8_t[]> Take(std::size_t size);
    void Put(std::unique_ptr<std::uint8_t[]> block, std::size_t size);

private:
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size;
    };
    std::vector<Block> blocks_;  // oldest first
};

// One texture level's pixels; shared by textures made as copies of one
// another until one of them writes. Equal versions mean equal contents.
// No bytes: the texture's GL texture alone holds them (FillFromRows).
struct LevelPixels {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
    std::uint64_t version = 0;
};

class GlTexture;

// What a device shares with the resources it made.
struct DeviceShared {
    Counters counters;
    GlStateCache cache{counters};
    TexturePool texturePool{cache};
    SpareMemory spareMemory;
    // The next version number of texture contents; 0 means "not known".
    std::uint64_t nextVersion = 1;
    // A texture its caller releases once the next FillFromRows of its size
    // and format has succeeded; that fill may take its GL texture. Null when
    // none is offered.
    GlTexture* storageOffer = nullptr;
    // The offer's caller says the next fill's rows are those the offered
    // texture was filled from.
    bool offerHasSameRows = false;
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
    // A texture like source, sharing its pixels (gl_resources.h says how);
    // D3DERR_INVALIDCALL while a level of source is locked for writing.
    static HRESULT CreateSharing(GlTexture& source, IDirect3DTexture9** texture);

    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;
    // platform/texture_upload.h: level 0 of a one-level X8R8G8B8 texture from
    // the caller's rows, uploaded now where GL may be called.
    HRESULT FillFromRows(const BYTE* top, INT pitch);

    // The GL texture with every level up to date, for a draw about to read
    // it; GL work may be done (BeginGpuWork).
    GLuint Prepare();
    // The GL texture holds level 0's rows bottom row first, as FillFromRows
    // took them from a bottom-up DIB in one upload: draws flip v.
    bool RowsBottomUp() const { return rowsBottomUp_; }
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
    std::size_t LevelBytes(UINT level) const { return std::size_t{Pitch(level)} * LevelHeight(level); }
    // Pixel memory for the level, of its own when the caller may write
    // (copied from the shared pixels unless they are all to be overwritten).
    void PreparePixels(UINT level, DWORD lockFlags);
    // Gives a level that GL alone holds its CPU copy again: read back from
    // GL, or zeros when GL no longer has it.
    void BringBackPixels(UINT level);
    std::unique_ptr<std::uint8_t[]> NewBlock(UINT level, bool cleared);
    // The version of level 0 when only level 0 decides what GL must hold;
    // 0 for mip chains, which are uploaded whenever they change.
    std::uint64_t LevelZeroVersion() const;
    // A GL texture for the first draw: the pool's one that holds level 0
    // already, the pool's latest of this size and format, or a new one.
    void TakeGlTexture();
    // The offered texture's GL texture (DeviceShared::storageOffer), which
    // then holds nothing known; false when none fits. *kept: the GL texture
    // holds these very rows already (the offer said they are the same, and
    // it still holds what they filled it with), so nothing is uploaded.
    bool TakeOfferedGlTexture(INT pitch, bool* kept);
    void UploadLevel(UINT level);

    std::shared_ptr<DeviceShared> shared_;
    UINT width_, height_, levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    UINT bytesPerPixel_;
    struct Level {
        // Null until the level is first locked or drawn (it then reads as zeros).
        std::shared_ptr<LevelPixels> pixels;
        DWORD lockFlags = 0;
        bool locked = false;
        // The GL copy is behind the CPU copy.
        bool stale = true;
    };
    std::vector<Level> levelState_;
    // The version of level 0 that name_ holds; 0 when not known.
    std::uint64_t heldVersion_ = 0;
    // Set once the caller writes a smaller level itself: from then on the
    // device no longer derives the chain from level 0.
    bool callerFillsMips_ = false;
    bool rowsBottomUp_ = false;
    // The version FillFromRows gave level 0 and the row step it was given;
    // the level holds exactly those rows while its version is still this.
    std::uint64_t rowsVersion_ = 0;
    INT rowsPitch_ = 0;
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
    // Raised by every unlock that may have changed bytes.
    std::uint64_t Version() const { return version_; }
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
    std::uint64_t version_ = 0;
    BufferName name_;
};

class GlVertexBuffer final : public RefCounted<IDirect3DVertexBuffer9> {
public:
    static HRESULT Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                          IDirect3DVertexBuffer9** buffer);

    HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
    HRESULT Unlock() override;
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
    UINT GetSize() override;

    GLuint Name() const { return store_.Name(); }
    const DeviceShared* Owner() const { return store_.Owner(); }
    const BufferStore& Store() const { return store_; }

private:
    GlVertexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, DWORD usage, DWORD fvf,
                   D3DPOOL pool);
    ~GlVertexBuffer() = default;

    BufferStore store_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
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

    // Where a draw's triangles come from; the draw has been checked to lie
    // inside both buffers.
    struct DrawSource {
        const GlVertexBuffer* vertices;
        std::uint64_t vertexVersion;
        UINT offset, stride;
        INT baseVertex;
        UINT startIndex, indexCount;
        bool strip;
        bool operator==(const DrawSource&) const = default;
    };
    // Whether the draw may go front faces first (gl_face_ties.h); decided
    // once for a draw of these buffers as they are now, then remembered.
    bool FrontFacesFirstKeepsPicture(const DrawSource& draw);

private:
    GlIndexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic,
                  D3DFORMAT format);
    ~GlIndexBuffer() = default;

    D3DFORMAT format_;
    BufferStore store_;
    bool wholeRangeKnown_ = false;
    std::uint32_t wholeLowest_ = 0, wholeHighest_ = 0;
    std::optional<std::pair<DrawSource, bool>> tieDecision_;
    std::uint32_t IndexAt(UINT i) const;
};

}  // namespace platform::gl
