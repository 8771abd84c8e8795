#include "platform/gl/gl_resources.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/device_limits.h"

namespace platform::gl {

void DeviceShared::Register(GpuResource* resource) { resources.push_back(resource); }

void DeviceShared::Unregister(GpuResource* resource) { std::erase(resources, resource); }

// ------------------------------------------------------------ texture pool

void TexturePool::Put(Entry entry) {
    if (entries_.size() == kCapacity) {
        cache_.ForgetTexture(entries_.front().name.Get());
        entries_.erase(entries_.begin());  // deletes its name
    }
    entries_.push_back(std::move(entry));
}

TexturePool::Entry* TexturePool::Latest(const Key& key) {
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
        if (entry->key == key) return &*entry;
    return nullptr;
}

std::optional<TexturePool::Entry> TexturePool::Take(const Key& key) {
    Entry* latest = Latest(key);
    if (!latest) return std::nullopt;
    Entry taken = std::move(*latest);
    entries_.erase(entries_.begin() + (latest - entries_.data()));
    return taken;
}

void TexturePool::Drop(bool contextAlive) {
    for (Entry& entry : entries_) {
        if (contextAlive)
            cache_.ForgetTexture(entry.name.Get());
        else
            entry.name.Abandon();
    }
    entries_.clear();
}

// ---------------------------------------------------------------- textures

namespace {

UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

bool IsTextureFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8;
}

}  // namespace

HRESULT GlTexture::Create(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!texture || width == 0 || height == 0 || !IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    const UINT maxSize =
        std::min(static_cast<UINT>(std::max(shared->maxTextureSize, 1)), kDeviceLimits.maxTextureSide);
    if (width > maxSize || height > maxSize) return D3DERR_INVALIDCALL;
    UINT fullChain = FullChainLength(width, height);
    if (levels > fullChain) return D3DERR_INVALIDCALL;
    if (levels == 0) levels = fullChain;
    try {
        *texture = new GlTexture(std::move(shared), width, height, levels, usage, format, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

GlTexture::GlTexture(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
                     D3DFORMAT format, D3DPOOL pool)
    : shared_(std::move(shared)),
      width_(width),
      height_(height),
      levels_(levels),
      usage_(usage),
      format_(format),
      pool_(pool),
      bytesPerPixel_(format == D3DFMT_A8 ? 1u : 4u),
      locked_(levels, false),
      lockFlags_(levels, 0),
      stale_(levels, true) {
    pixels_.reserve(levels);
    for (UINT level = 0; level < levels; ++level)
        pixels_.emplace_back(static_cast<std::size_t>(Pitch(level)) * LevelHeight(level), std::uint8_t{0});
    shared_->Register(this);
    if (shared_->BeginGpuWork()) CreateGpuObjects();
}

GlTexture::~GlTexture() {
    // The GL texture goes to the pool for the next texture of this size and
    // format, with the level 0 contents GL holds where they are known.
    if (name_ && shared_->BeginGpuWork()) {
        TexturePool::Entry entry{PoolKey(), std::move(name_), {}};
        if (levels_ == 1) entry.contents = stale_[0] ? std::move(heldContents_) : std::move(pixels_[0]);
        shared_->texturePool.Put(std::move(entry));
    } else {
        DestroyGpuObjects(false);
    }
    shared_->Unregister(this);
}

DWORD GlTexture::GetLevelCount() { return levels_; }

HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, LevelWidth(level),
                            LevelHeight(level)};
    return S_OK;
}

HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= levels_ || locked_[level]) return D3DERR_INVALIDCALL;
    LONG left = 0, top = 0;
    if (rect) {
        bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
                      static_cast<UINT>(rect->right) <= LevelWidth(level) &&
                      static_cast<UINT>(rect->bottom) <= LevelHeight(level);
        if (!inside) return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    locked_[level] = true;
    lockFlags_[level] = flags;
    locked->Pitch = static_cast<INT>(Pitch(level));
    locked->pBits = pixels_[level].data() + static_cast<std::size_t>(top) * Pitch(level) +
                    static_cast<std::size_t>(left) * bytesPerPixel_;
    return S_OK;
}

HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_ || !locked_[level]) return D3DERR_INVALIDCALL;
    locked_[level] = false;
    if (lockFlags_[level] & D3DLOCK_READONLY) return S_OK;
    if (level > 0) callerFillsMips_ = true;
    stale_[level] = true;  // uploaded when a draw reads it
    return S_OK;
}

GLuint GlTexture::Prepare() {
    bool levelZeroSent = false;
    for (UINT level = 0; level < levels_; ++level) {
        if (!stale_[level]) continue;
        stale_[level] = false;
        if (level == 0 && FindLevelZeroInGl()) continue;
        UploadLevel(level);
        levelZeroSent = levelZeroSent || level == 0;
    }
    if (!heldContents_.empty()) std::vector<std::uint8_t>().swap(heldContents_);
    if (levelZeroSent && levels_ > 1 && !callerFillsMips_) {
        shared_->cache.BindTexture(name_.Get());
        GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
    }
    return name_.Get();
}

UINT GlTexture::LevelWidth(UINT level) const { return std::max(width_ >> level, 1u); }
UINT GlTexture::LevelHeight(UINT level) const { return std::max(height_ >> level, 1u); }
UINT GlTexture::Pitch(UINT level) const { return LevelWidth(level) * bytesPerPixel_; }

bool GlTexture::FindLevelZeroInGl() {
    if (levels_ != 1) return false;  // mip levels made from it would need sending anyway
    if (heldContents_ == pixels_[0]) return true;
    // The texture released last, whose frame this one may show again; one
    // comparison, the price of an upload or less.
    TexturePool::Entry* released = shared_->texturePool.Latest(PoolKey());
    if (!released || released->contents != pixels_[0]) return false;
    std::swap(name_, released->name);
    std::swap(heldContents_, released->contents);  // what this one's GL texture holds goes along
    return true;
}

void GlTexture::CreateGpuObjects() {
    std::fill(stale_.begin(), stale_.end(), true);
    if (auto reused = shared_->texturePool.Take(PoolKey())) {
        name_ = std::move(reused->name);
        heldContents_ = std::move(reused->contents);
        ++shared_->counters.textureReuses;
        return;
    }
    name_.Reset(GenTexture());
    shared_->cache.BindTexture(name_.Get());
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1)));
    // The formats GL lacks are swizzles of ones it has: X8R8G8B8 is RGBA with
    // alpha forced to 1, A8 is a red channel read as white with that alpha.
    if (format_ == D3DFMT_X8R8G8B8) {
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE));
    } else if (format_ == D3DFMT_A8) {
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        GL_CALL(glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle));
    }
    // Storage for every level, without data: the contents follow when a draw
    // first reads them. The unsized GL_RGBA lets the driver keep texels in
    // the order we upload them (B, G, R, A in memory), so an upload is a
    // copy; with GL_RGBA8 it would swap the bytes of every texel.
    const GLint internal = format_ == D3DFMT_A8 ? GL_R8 : GL_RGBA;
    const GLenum layout = format_ == D3DFMT_A8 ? GL_RED : GL_BGRA;
    for (UINT level = 0; level < levels_; ++level)
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal,
                             static_cast<GLsizei>(LevelWidth(level)), static_cast<GLsizei>(LevelHeight(level)), 0,
                             layout, GL_UNSIGNED_BYTE, nullptr));
}

void GlTexture::DestroyGpuObjects(bool contextAlive) {
    heldContents_.clear();
    if (!name_) return;
    if (contextAlive) {
        shared_->cache.ForgetTexture(name_.Get());
        name_.Reset();
    } else {
        name_.Abandon();
    }
}

void GlTexture::UploadLevel(UINT level) {
    shared_->cache.BindTexture(name_.Get());
    // D3D rows run top to bottom and so do GL's texture rows from t = 0: the
    // first row in memory is v = 0 in both, no flip needed. Rows are packed
    // (the pitch is the width) and the context unpacks with an alignment of
    // 1 from the start (Pipeline::Build): nothing is set or read back here.
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                            static_cast<GLsizei>(LevelHeight(level)), format_ == D3DFMT_A8 ? GL_RED : GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels_[level].data()));
    ++shared_->counters.textureUploads;
    shared_->counters.textureUploadBytes += pixels_[level].size();
}

// ----------------------------------------------------------------- buffers

BufferStore::BufferStore(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic)
    : shared_(std::move(shared)), bytes_(std::move(bytes)), dynamic_(dynamic) {
    shared_->Register(this);
    if (shared_->BeginGpuWork()) CreateGpuObjects();
}

BufferStore::~BufferStore() {
    DestroyGpuObjects(shared_->BeginGpuWork());
    shared_->Unregister(this);
}

HRESULT BufferStore::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data || offset > bytes_.size()) return D3DERR_INVALIDCALL;
    std::size_t end = size == 0 ? bytes_.size() : std::size_t{offset} + size;
    if (end > bytes_.size()) return D3DERR_INVALIDCALL;
    if (!(flags & D3DLOCK_READONLY)) {
        if (dirtyBegin_ == dirtyEnd_) {
            dirtyBegin_ = offset;
            dirtyEnd_ = end;
        } else {
            dirtyBegin_ = std::min<std::size_t>(dirtyBegin_, offset);
            dirtyEnd_ = std::max(dirtyEnd_, end);
        }
    }
    ++lockCount_;
    *data = bytes_.data() + offset;
    return S_OK;
}

HRESULT BufferStore::Unlock(bool* changed) {
    *changed = false;
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    if (--lockCount_ > 0 || dirtyBegin_ == dirtyEnd_) return S_OK;
    *changed = true;
    std::size_t begin = std::exchange(dirtyBegin_, 0);
    std::size_t end = std::exchange(dirtyEnd_, 0);
    if (!shared_->BeginGpuWork()) return S_OK;  // the next rebuild uploads it
    // GL_COPY_WRITE_BUFFER leaves the array and element bindings (which the
    // cache and the vertex array own) alone.
    GL_CALL(glBindBuffer(GL_COPY_WRITE_BUFFER, name_.Get()));
    GL_CALL(glBufferSubData(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(begin),
                            static_cast<GLsizeiptr>(end - begin), bytes_.data() + begin));
    ++shared_->counters.bufferUploads;
    shared_->counters.bufferUploadBytes += end - begin;
    return S_OK;
}

void BufferStore::CreateGpuObjects() {
    name_.Reset(GenBuffer());
    GL_CALL(glBindBuffer(GL_COPY_WRITE_BUFFER, name_.Get()));
    GL_CALL(glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                         dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW));
    ++shared_->counters.bufferUploads;
    shared_->counters.bufferUploadBytes += bytes_.size();
}

void BufferStore::DestroyGpuObjects(bool contextAlive) {
    if (!name_) return;
    if (contextAlive) {
        shared_->cache.ForgetBuffer(name_.Get());
        name_.Reset();
    } else {
        name_.Abandon();
    }
}

HRESULT GlVertexBuffer::Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage,
                               IDirect3DVertexBuffer9** buffer) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    try {
        *buffer = new GlVertexBuffer(std::move(shared), std::vector<std::uint8_t>(length),
                                     (usage & D3DUSAGE_DYNAMIC) != 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic)
    : store_(std::move(shared), std::move(bytes), dynamic) {}

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    return store_.Lock(offset, size, data, flags);
}
HRESULT GlVertexBuffer::Unlock() {
    bool changed = false;
    return store_.Unlock(&changed);
}
UINT GlVertexBuffer::GetSize() { return store_.Size(); }

HRESULT GlIndexBuffer::Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, D3DFORMAT format,
                              IDirect3DIndexBuffer9** buffer) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) return D3DERR_INVALIDCALL;
    try {
        *buffer = new GlIndexBuffer(std::move(shared), std::vector<std::uint8_t>(length),
                                    (usage & D3DUSAGE_DYNAMIC) != 0, format);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

GlIndexBuffer::GlIndexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic,
                             D3DFORMAT format)
    : format_(format), store_(std::move(shared), std::move(bytes), dynamic) {}

HRESULT GlIndexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    return store_.Lock(offset, size, data, flags);
}
HRESULT GlIndexBuffer::Unlock() {
    bool changed = false;
    HRESULT result = store_.Unlock(&changed);
    if (changed) wholeRangeKnown_ = false;
    return result;
}
UINT GlIndexBuffer::GetSize() { return store_.Size(); }
D3DFORMAT GlIndexBuffer::GetFormat() { return format_; }

void GlIndexBuffer::WholeRange(std::uint32_t* lowest, std::uint32_t* highest) {
    if (!wholeRangeKnown_) {
        ScanRange(0, store_.Size() / IndexSize(), &wholeLowest_, &wholeHighest_);
        wholeRangeKnown_ = true;
    }
    *lowest = wholeLowest_;
    *highest = wholeHighest_;
}

void GlIndexBuffer::ScanRange(UINT first, UINT count, std::uint32_t* lowest, std::uint32_t* highest) const {
    std::uint32_t low = UINT32_MAX, high = 0;
    const std::uint8_t* bytes = store_.Bytes();
    for (UINT i = first; i < first + count; ++i) {
        std::uint32_t index;
        if (format_ == D3DFMT_INDEX32) {
            std::memcpy(&index, bytes + std::size_t{i} * 4, 4);
        } else {
            std::uint16_t index16;
            std::memcpy(&index16, bytes + std::size_t{i} * 2, 2);
            index = index16;
        }
        low = std::min(low, index);
        high = std::max(high, index);
    }
    *lowest = count ? low : 0;
    *highest = high;
}

}  // namespace platform::gl
