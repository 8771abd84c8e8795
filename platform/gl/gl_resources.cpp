/*
 * Implements D3D9-style textures, vertex buffers and index buffers on GL, all tied to one
 * DeviceShared that holds the live-resource list, the GL state cache, upload counters, a version
 * counter, a pool of released GL textures and a pool of spare CPU blocks. Each texture level's CPU
 * contents sit in a LevelPixels shared by pointer between textures and copied before a write when
 * another texture shares it. Every new set of contents gets a fresh version, so a GL texture whose
 * held version matches can be reused without an upload. Locks change CPU bytes and mark levels
 * stale, and Prepare uploads stale levels at draw time. Buffers keep every byte in CPU memory and
 * send only the range written under locks when the outermost lock ends.
 */
#include "platform/gl/gl_resources.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/device_limits.h"
#include "platform/gl/gl_face_ties.h"

namespace platform::gl {

// GlTexture and BufferStore add themselves here in their constructors and remove themselves in
// their destructors.
void DeviceShared::Register(GpuResource* resource) { resources.push_back(resource); }

// std::erase removes every copy of the pointer, so a pointer registered twice is gone after one
// call.
void DeviceShared::Unregister(GpuResource* resource) { std::erase(resources, resource); }

// ------------------------------------------------------------ texture pool

void TexturePool::Put(Entry entry) {
    // When the pool is full, the front entry goes. Entries are appended, so the front is the
    // earliest Put, and the pool never grows past kCapacity.
    if (entries_.size() == kCapacity) {
        cache_.ForgetTexture(entries_.front().name.Get());
        entries_.erase(entries_.begin());  // deletes its name
    }
    entries_.push_back(std::move(entry));
}

// Among entries with an equal key, an entry holding exactly the asked-for nonzero version wins;
// otherwise the oldest match is taken. For example, with K/v5 then K/v7 pooled, Take(K, 7) returns
// the second and Take(K, 9) returns the first. A version of 0 means "contents unknown" and never
// counts as a match.
std::optional<TexturePool::Entry> TexturePool::Take(const Key& key, std::uint64_t version) {
    auto chosen = entries_.end();
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (!(entry->key == key)) continue;
        if (version != 0 && entry->heldVersion == version) {
            chosen = entry;
            break;
        }
        if (chosen == entries_.end()) chosen = entry;  // the oldest so far
    }
    if (chosen == entries_.end()) return std::nullopt;
    Entry taken = std::move(*chosen);
    entries_.erase(chosen);
    return taken;
}

// With a live context, the cache forgets each name and clear() then deletes it. After a lost
// context the names are abandoned, so clear() does not call GL for them.
void TexturePool::Drop(bool contextAlive) {
    for (Entry& entry : entries_) {
        if (contextAlive)
            cache_.ForgetTexture(entry.name.Get());
        else
            entry.name.Abandon();
    }
    entries_.clear();
}

// Searches newest first and takes only an exact size. std::next(block).base() is the forward
// iterator to the same element, which erase needs. Null means the caller must allocate.
std::unique_ptr<std::uint8_t[]> SpareMemory::Take(std::size_t size) {
    for (auto block = blocks_.rbegin(); block != blocks_.rend(); ++block) {
        if (block->size != size) continue;
        std::unique_ptr<std::uint8_t[]> bytes = std::move(block->bytes);
        blocks_.erase(std::next(block).base());
        return bytes;
    }
    return nullptr;
}

// A null block is ignored. When the list is full, the oldest block is freed to make room.
void SpareMemory::Put(std::unique_ptr<std::uint8_t[]> block, std::size_t size) {
    if (!block) return;
    if (blocks_.size() == kCapacity) blocks_.erase(blocks_.begin());
    blocks_.push_back({std::move(block), size});
}

// ---------------------------------------------------------------- textures

namespace {

// Counts the halvings of the longer side down to 1. For example, 256x64 gives
// 256,128,64,32,16,8,4,2, which is 9 levels, and a side of 100 gives 100,50,25,12,6,3, which is 7
// levels.
UINT FullChainLength(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

bool IsTextureFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8;
}

}  // namespace

// Validates and builds the object only. No GL texture exists until the first Prepare takes one. A
// levels value of 0 asks for the full chain, and more than the full chain is refused.
HRESULT GlTexture::Create(std::shared_ptr<DeviceShared> shared, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!texture || width == 0 || height == 0 || !IsTextureFormat(format)) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
    // A zero or negative GL maximum is raised to 1 before the cast, so it cannot wrap to a huge
    // unsigned limit.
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

// Makes a texture that points at the same LevelPixels as source, so both read one CPU copy until
// either writes and PreparePixels splits them. Refused while source has a level locked for
// writing, or a level whose contents only its GL texture holds.
HRESULT GlTexture::CreateSharing(GlTexture& source, IDirect3DTexture9** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    for (const Level& level : source.levelState_) {
        if (level.locked && !(level.lockFlags & D3DLOCK_READONLY)) return D3DERR_INVALIDCALL;
        // Its GL texture alone holds it: the caller copies through locks.
        if (level.pixels && !level.pixels->bytes) return D3DERR_INVALIDCALL;
    }
    GlTexture* made = nullptr;
    try {
        made = new GlTexture(source.shared_, source.width_, source.height_, source.levels_, source.usage_,
                             source.format_, source.pool_);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Pointers are shared, not bytes, so both textures carry equal versions. That lets Prepare
    // skip a level 0 upload when the pool hands back source's GL texture.
    for (UINT level = 0; level < source.levels_; ++level)
        made->levelState_[level].pixels = source.levelState_[level].pixels;
    made->callerFillsMips_ = source.callerFillsMips_;
    ++made->shared_->counters.textureShares;
    *texture = made;
    return S_OK;
}

// A8 takes 1 byte per pixel and the two 32-bit formats take 4. levelState_ has one entry per
// level.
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
      levelState_(levels) {
    shared_->Register(this);
}

GlTexture::~GlTexture() {
    // Clearing the offer stops a later FillFromRows from taking a name out of a destroyed texture.
    if (shared_->storageOffer == this) shared_->storageOffer = nullptr;
    // The GL texture goes to the pool for the next texture of this size and
    // format, with the version of level 0 it holds. A level 0 released while
    // locked for writing may have been drawn half written: not known.
    if (name_ && shared_->BeginGpuWork()) {
        const bool writing = levelState_[0].locked && !(levelState_[0].lockFlags & D3DLOCK_READONLY);
        // A heldVersion of 0 never matches in TexturePool::Take, so a half-written texture is
        // reused only as blank storage.
        shared_->texturePool.Put({PoolKey(), std::move(name_), writing ? 0 : heldVersion_, rowsBottomUp_});
    } else {
        DestroyGpuObjects(false);
    }
    // Pixels no other texture shares serve the next lock that overwrites them.
    for (Level& level : levelState_)
        if (level.pixels && level.pixels.use_count() == 1)
            shared_->spareMemory.Put(std::move(level.pixels->bytes), level.pixels->size);
    shared_->Unregister(this);
}

DWORD GlTexture::GetLevelCount() { return levels_; }

// Each level halves both sides, with a floor of 1.
HRESULT GlTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, LevelWidth(level),
                            LevelHeight(level)};
    return S_OK;
}

// Reuses a spare block of exactly LevelBytes(level). cleared asks for zeros, either by
// value-initialised allocation or by memset on a reused block. Otherwise the contents are left
// undefined, because the caller overwrites them.
std::unique_ptr<std::uint8_t[]> GlTexture::NewBlock(UINT level, bool cleared) {
    const std::size_t size = LevelBytes(level);
    std::unique_ptr<std::uint8_t[]> block = shared_->spareMemory.Take(size);
    if (!block) return cleared ? std::make_unique<std::uint8_t[]>(size) : std::make_unique_for_overwrite<std::uint8_t[]>(size);
    if (cleared) std::memset(block.get(), 0, size);
    return block;
}

// Makes the level's CPU copy usable for the coming lock. Contents held only by GL are read back
// first, unless a discard will overwrite them. Bytes already present are used in place for reads,
// or for writes when no other texture shares them. Otherwise a new block is made, copying the old
// bytes unless discarding and zeroing only when there was nothing before. For example, if A and B
// share version 5 and B locks for writing, B gets its own copy still at version 5, and LockRect
// then gives it a new version.
void GlTexture::PreparePixels(UINT level, DWORD lockFlags) {
    std::shared_ptr<LevelPixels>& pixels = levelState_[level].pixels;
    const bool writes = !(lockFlags & D3DLOCK_READONLY);
    const bool overwritten = writes && (lockFlags & D3DLOCK_DISCARD) != 0;
    if (pixels && !pixels->bytes && !overwritten) BringBackPixels(level);
    if (pixels && pixels->bytes && (!writes || pixels.use_count() == 1)) return;
    auto own = std::make_shared<LevelPixels>();
    own->size = LevelBytes(level);
    own->bytes = NewBlock(level, !pixels && !overwritten);
    if (pixels && !overwritten) std::memcpy(own->bytes.get(), pixels->bytes.get(), own->size);
    own->version = pixels ? pixels->version : shared_->nextVersion++;
    pixels = std::move(own);
}

// GL is read only when it holds this level's current contents: a name exists, the level isn't
// stale, and GL work is possible. Otherwise the block is zeroed.
void GlTexture::BringBackPixels(UINT level) {
    LevelPixels& pixels = *levelState_[level].pixels;
    const bool held = name_ && !levelState_[level].stale && shared_->BeginGpuWork();
    std::unique_ptr<std::uint8_t[]> block = NewBlock(level, !held);
    if (held) {
        shared_->cache.BindTexture(name_.Get());
        GL_CALL(glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), GL_BGRA, GL_UNSIGNED_BYTE, block.get()));
        // GL kept the rows' fourth byte; X8R8G8B8 reads it as opaque, as the
        // loader writes it.
        if (format_ == D3DFMT_X8R8G8B8)
            for (std::size_t at = 3; at < LevelBytes(level); at += 4) block[at] = 0xFF;
        // FillFromRows uploaded bottom-up rows as they lay in memory, so GL's row 0 is the
        // picture's bottom. Rows are swapped in pairs. For a height of 5 the pairs are (0,4) and
        // (1,3) and the middle row stays; a height of 1 swaps nothing.
        if (rowsBottomUp_) {
            const std::size_t pitch = Pitch(level);
            std::vector<std::uint8_t> row(pitch);
            for (UINT y = 0, last = LevelHeight(level) - 1; y < last - y; ++y) {
                std::uint8_t* a = block.get() + pitch * y;
                std::uint8_t* b = block.get() + pitch * (last - y);
                std::memcpy(row.data(), a, pitch);
                std::memcpy(a, b, pitch);
                std::memcpy(b, row.data(), pitch);
            }
        }
    } else {
        pixels.version = shared_->nextVersion++;  // zeros: not what GL had
    }
    pixels.bytes = std::move(block);
    pixels.size = LevelBytes(level);
}

// Fills a single-level X8R8G8B8 texture from caller rows, where a negative pitch means the rows
// run bottom-up in memory. On the GL path the new LevelPixels keeps no bytes: the GL texture alone
// holds the picture, and a later lock reads it back through BringBackPixels.
HRESULT GlTexture::FillFromRows(const BYTE* top, INT pitch) {
    Level& level = levelState_[0];
    const std::size_t rowBytes = std::size_t{width_} * 4;
    // The pitch is widened before abs so that the most negative INT cannot overflow.
    if (!top || levels_ != 1 || format_ != D3DFMT_X8R8G8B8 || level.locked ||
        static_cast<std::size_t>(std::abs(std::int64_t{pitch})) < rowBytes)
        return D3DERR_INVALIDCALL;
    try {
        auto contents = std::make_shared<LevelPixels>();
        contents->version = shared_->nextVersion++;
        if (!shared_->BeginGpuWork()) {
            // No GL now (a lost device): kept in CPU memory for the next draw.
            contents->size = LevelBytes(0);
            contents->bytes = NewBlock(0, false);
            for (UINT y = 0; y < height_; ++y)
                std::memcpy(contents->bytes.get() + rowBytes * y, top + std::ptrdiff_t{pitch} * y, rowBytes);
            level.pixels = std::move(contents);
            level.stale = true;
            return S_OK;
        }
        level.pixels = std::move(contents);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A texture without a GL texture first tries the one on offer, which may already hold these
    // very rows, and otherwise the pool or a new one.
    bool kept = false;
    if (!name_ && !TakeOfferedGlTexture(pitch, &kept)) TakeGlTexture();
    // These record which rows and pitch the GL texture holds, for TakeOfferedGlTexture's check of
    // the same rows.
    rowsVersion_ = level.pixels->version;
    rowsPitch_ = pitch;
    level.stale = false;
    heldVersion_ = level.pixels->version;
    // The offered texture already holds these rows, so no upload is needed.
    if (kept) return S_OK;
    shared_->cache.BindTexture(name_.Get());
    const auto width = static_cast<GLsizei>(width_);
    const auto height = static_cast<GLsizei>(height_);
    // GL_UNPACK_ROW_LENGTH counts pixels, so only a pitch in whole pixels fits one call. For
    // example, width 100 with pitch -448 gives a row length of 112, and the upload starts at top -
    // 448 * (height - 1).
    if (pitch % 4 == 0) {
        // One upload from the row lowest in memory: the top one, or for
        // bottom-up rows the bottom one, and the texture is read flipped.
        rowsBottomUp_ = pitch < 0;
        const BYTE* first = rowsBottomUp_ ? top + std::ptrdiff_t{pitch} * (height - 1) : top;
        GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, std::abs(pitch) / 4));
        GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, first));
        // Reset because UploadLevel relies on packed rows with nothing set.
        GL_CALL(glPixelStorei(GL_UNPACK_ROW_LENGTH, 0));
    } else {
        // Row by row, GL's row y is the caller's row y, so the texture runs top-down whatever the
        // pitch's sign.
        rowsBottomUp_ = false;
        for (GLsizei y = 0; y < height; ++y)
            GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_BGRA, GL_UNSIGNED_BYTE,
                                    top + std::ptrdiff_t{pitch} * y));
    }
    ++shared_->counters.textureUploads;
    shared_->counters.textureUploadBytes += rowBytes * height_;
    return S_OK;
}

// A level can be locked only once at a time. rect is a half-open box inside the level. pBits
// points at rect's corner: for example, a 64-wide 4-byte level with left 3 and top 2 gives 2 * 256
// + 3 * 4 = 524 bytes in.
HRESULT GlTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= levels_ || levelState_[level].locked) return D3DERR_INVALIDCALL;
    LONG left = 0, top = 0;
    if (rect) {
        bool inside = rect->left >= 0 && rect->top >= 0 && rect->left < rect->right && rect->top < rect->bottom &&
                      static_cast<UINT>(rect->right) <= LevelWidth(level) &&
                      static_cast<UINT>(rect->bottom) <= LevelHeight(level);
        if (!inside) return D3DERR_INVALIDCALL;
        left = rect->left;
        top = rect->top;
    }
    try {
        PreparePixels(level, flags);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    Level& state = levelState_[level];
    state.locked = true;
    state.lockFlags = flags;
    // Whatever is drawn while the lock lasts is of contents no other has.
    if (!(flags & D3DLOCK_READONLY)) state.pixels->version = shared_->nextVersion++;
    locked->Pitch = static_cast<INT>(Pitch(level));
    locked->pBits = state.pixels->bytes.get() + static_cast<std::size_t>(top) * Pitch(level) +
                    static_cast<std::size_t>(left) * bytesPerPixel_;
    return S_OK;
}

// A read-only unlock changes nothing. A write takes another fresh version, so the contents after
// the lock differ from any drawn during it. Writing any level above 0 turns off mipmap generation
// for good.
HRESULT GlTexture::UnlockRect(UINT level) {
    if (level >= levels_ || !levelState_[level].locked) return D3DERR_INVALIDCALL;
    Level& state = levelState_[level];
    state.locked = false;
    if (state.lockFlags & D3DLOCK_READONLY) return S_OK;
    if (level > 0) callerFillsMips_ = true;
    state.pixels->version = shared_->nextVersion++;
    state.stale = true;  // uploaded when a draw reads it
    return S_OK;
}

// A texture with more than one level, or a level 0 never given pixels, reports 0, so pool matching
// and keeping offered rows apply only to single-level textures that have contents.
std::uint64_t GlTexture::LevelZeroVersion() const {
    return levels_ == 1 && levelState_[0].pixels ? levelState_[0].pixels->version : 0;
}

// Called when a draw reads the texture: it takes a GL texture if there is none, uploads the stale
// levels, and regenerates mipmaps from a new level 0 unless the caller fills them.
GLuint GlTexture::Prepare() {
    if (!name_) TakeGlTexture();
    bool levelZeroSent = false;
    for (UINT level = 0; level < levels_; ++level) {
        if (!levelState_[level].stale) continue;
        levelState_[level].stale = false;
        // This skips a level 0 upload when the GL texture already holds its version. For example,
        // a texture released at version 7 puts its GL texture in the pool, and a sharer still at
        // version 7 takes that texture back with heldVersion_ 7.
        if (level == 0 && heldVersion_ != 0 && heldVersion_ == LevelZeroVersion()) continue;
        UploadLevel(level);
        levelZeroSent = levelZeroSent || level == 0;
    }
    if (levelZeroSent && levels_ > 1 && !callerFillsMips_) {
        shared_->cache.BindTexture(name_.Get());
        GL_CALL(glGenerateMipmap(GL_TEXTURE_2D));
    }
    return name_.Get();
}

// For example, width 100 gives 12 at level 3 and 1 at level 7, where the shift gives 0.
UINT GlTexture::LevelWidth(UINT level) const { return std::max(width_ >> level, 1u); }
UINT GlTexture::LevelHeight(UINT level) const { return std::max(height_ >> level, 1u); }
UINT GlTexture::Pitch(UINT level) const { return LevelWidth(level) * bytesPerPixel_; }

// Both offer fields are cleared on every call, so an offer is used at most once whether it is
// taken or not. The name moves to this texture, and the offered texture's level 0 turns stale with
// heldVersion_ 0, so its next Prepare takes another GL texture and uploads.
bool GlTexture::TakeOfferedGlTexture(INT pitch, bool* kept) {
    GlTexture* offered = std::exchange(shared_->storageOffer, nullptr);
    const bool sameRows = std::exchange(shared_->offerHasSameRows, false);
    if (!offered || offered == this || !offered->name_ || !(offered->PoolKey() == PoolKey())) return false;
    Level& level = offered->levelState_[0];
    // Contents that GL alone holds and another texture shares must stay.
    if (level.locked || (level.pixels && !level.pixels->bytes && level.pixels.use_count() > 1)) return false;
    // kept holds only when the flag says the same rows, the offered texture's last FillFromRows is
    // still what GL holds, and the pitch is equal. FillFromRows then skips its upload.
    const std::uint64_t version = offered->LevelZeroVersion();
    *kept = sameRows && version != 0 && offered->rowsVersion_ == version && offered->heldVersion_ == version &&
            !level.stale && offered->rowsPitch_ == pitch;
    rowsBottomUp_ = offered->rowsBottomUp_;
    name_ = std::move(offered->name_);
    // GL held the offered texture's only copy: it now reads as zeros. A CPU
    // copy goes to a GL texture again at its next draw.
    if (level.pixels && !level.pixels->bytes) level.pixels.reset();
    level.stale = true;
    offered->heldVersion_ = 0;
    ++shared_->counters.textureReuses;
    return true;
}

// Prefers a pooled texture with an equal PoolKey, ideally holding this level 0 version. Otherwise
// it creates one with storage for every level, and heldVersion_ 0 marks its contents as unknown.
void GlTexture::TakeGlTexture() {
    if (auto reused = shared_->texturePool.Take(PoolKey(), LevelZeroVersion())) {
        name_ = std::move(reused->name);
        heldVersion_ = reused->heldVersion;
        rowsBottomUp_ = reused->rowsBottomUp;
        ++shared_->counters.textureReuses;
        return;
    }
    heldVersion_ = 0;
    rowsBottomUp_ = false;
    name_.Reset(GenTexture());
    shared_->cache.BindTexture(name_.Get());
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
    // GL_TEXTURE_MAX_LEVEL at levels_ - 1 lets a chain shorter than the full one still be complete
    // for sampling.
    GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1)));
    // The formats GL lacks are swizzles of ones it has: X8R8G8B8 is RGBA with
    // alpha forced to 1, A8 is a red channel read as white with that alpha.
    if (format_ == D3DFMT_X8R8G8B8) {
        GL_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE));
    } else if (format_ == D3DFMT_A8) {
        const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        GL_CALL(glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle));
    }
    // Storage for every level, without data: the contents follow at once.
    // The unsized GL_RGBA lets the driver keep texels in the order we upload
    // them (B, G, R, A in memory), so an upload is a copy; with GL_RGBA8 it
    // would swap the bytes of every texel.
    const GLint internal = format_ == D3DFMT_A8 ? GL_R8 : GL_RGBA;
    const GLenum layout = format_ == D3DFMT_A8 ? GL_RED : GL_BGRA;
    for (UINT level = 0; level < levels_; ++level)
        GL_CALL(glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), internal,
                             static_cast<GLsizei>(LevelWidth(level)), static_cast<GLsizei>(LevelHeight(level)), 0,
                             layout, GL_UNSIGNED_BYTE, nullptr));
}

void GlTexture::CreateGpuObjects() {
    // The GL texture is taken at the first draw, when the pool may hold one
    // with these very contents.
    for (Level& level : levelState_) level.stale = true;
    heldVersion_ = 0;
}

// With a live context, contents that GL alone holds are read back first. After a lost context they
// can't be: UploadLevel later finds no bytes and no name, and BringBackPixels gives zeros.
// Afterwards every level is stale, so the next Prepare uploads it all.
void GlTexture::DestroyGpuObjects(bool contextAlive) {
    // Contents that GL alone holds come back while GL can still give them.
    if (contextAlive) {
        for (UINT level = 0; level < levels_; ++level) {
            const auto& pixels = levelState_[level].pixels;
            if (!pixels || pixels->bytes) continue;
            try {
                BringBackPixels(level);
            } catch (const std::bad_alloc&) {
                // Left to GL: it reads as zeros once GL has let it go.
            }
        }
    }
    heldVersion_ = 0;
    rowsBottomUp_ = false;
    for (Level& level : levelState_) level.stale = true;
    if (!name_) return;
    if (contextAlive) {
        shared_->cache.ForgetTexture(name_.Get());
        name_.Reset();
    } else {
        name_.Abandon();
    }
}

// Sends one level's CPU copy, creating or restoring that copy first.
void GlTexture::UploadLevel(UINT level) {
    // A level nobody has locked yet reads as zeros, and from now on the CPU
    // copy holds them.
    if (!levelState_[level].pixels) PreparePixels(level, 0);
    // Held by GL alone before GL let it go: gone.
    if (!levelState_[level].pixels->bytes) BringBackPixels(level);
    const LevelPixels& pixels = *levelState_[level].pixels;
    shared_->cache.BindTexture(name_.Get());
    // D3D rows run top to bottom and so do GL's texture rows from t = 0: the
    // first row in memory is v = 0 in both, no flip needed. Rows are packed
    // (the pitch is the width) and the context unpacks with an alignment of
    // 1 from the start (Pipeline::Build): nothing is set or read back here.
    GL_CALL(glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                            static_cast<GLsizei>(LevelHeight(level)), format_ == D3DFMT_A8 ? GL_RED : GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels.bytes.get()));
    // The GL texture now holds level 0's current version, in top-down row order.
    if (level == 0) {
        heldVersion_ = LevelZeroVersion();
        rowsBottomUp_ = false;
    }
    ++shared_->counters.textureUploads;
    shared_->counters.textureUploadBytes += pixels.size;
}

// ----------------------------------------------------------------- buffers

BufferStore::BufferStore(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, bool dynamic)
    : shared_(std::move(shared)), bytes_(std::move(bytes)), dynamic_(dynamic) {
    // bytes_ always holds the full contents. A GL buffer is made now only when GL work is
    // possible.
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

// Only the outermost unlock uploads, and only when something was written. changed and version_
// report that even without GL, whose copy then comes from the whole-buffer upload in
// CreateGpuObjects.
HRESULT BufferStore::Unlock(bool* changed) {
    *changed = false;
    if (lockCount_ == 0) return D3DERR_INVALIDCALL;
    if (--lockCount_ > 0 || dirtyBegin_ == dirtyEnd_) return S_OK;
    *changed = true;
    ++version_;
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

// Uploads all of bytes_, with a usage hint from the dynamic flag.
void BufferStore::CreateGpuObjects() {
    name_.Reset(GenBuffer());
    GL_CALL(glBindBuffer(GL_COPY_WRITE_BUFFER, name_.Get()));
    GL_CALL(glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                         dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW));
    ++shared_->counters.bufferUploads;
    shared_->counters.bufferUploadBytes += bytes_.size();
}

// With a live context, the cache forgets the name before it is deleted; after a lost context the
// name is only abandoned.
void BufferStore::DestroyGpuObjects(bool contextAlive) {
    if (!name_) return;
    if (contextAlive) {
        shared_->cache.ForgetBuffer(name_.Get());
        name_.Reset();
    } else {
        name_.Abandon();
    }
}

// The store starts as length zero bytes. D3DUSAGE_DYNAMIC selects the GL usage hint.
HRESULT GlVertexBuffer::Create(std::shared_ptr<DeviceShared> shared, UINT length, DWORD usage, DWORD fvf,
                               D3DPOOL pool, IDirect3DVertexBuffer9** buffer) {
    if (!buffer || length == 0) return D3DERR_INVALIDCALL;
    try {
        *buffer = new GlVertexBuffer(std::move(shared), std::vector<std::uint8_t>(length), usage, fvf, pool);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

GlVertexBuffer::GlVertexBuffer(std::shared_ptr<DeviceShared> shared, std::vector<std::uint8_t> bytes, DWORD usage,
                               DWORD fvf, D3DPOOL pool)
    : store_(std::move(shared), std::move(bytes), (usage & D3DUSAGE_DYNAMIC) != 0),
      usage_(usage),
      fvf_(fvf),
      pool_(pool) {}

HRESULT GlVertexBuffer::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    return store_.Lock(offset, size, data, flags);
}
HRESULT GlVertexBuffer::Unlock() {
    bool changed = false;
    return store_.Unlock(&changed);
}
HRESULT GlVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage_, pool_, store_.Size(), fvf_};
    return S_OK;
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
// A changing unlock drops the cached index range and tie decision, since both were read from the
// old bytes.
HRESULT GlIndexBuffer::Unlock() {
    bool changed = false;
    HRESULT result = store_.Unlock(&changed);
    if (changed) {
        wholeRangeKnown_ = false;
        tieDecision_.reset();
    }
    return result;
}
UINT GlIndexBuffer::GetSize() { return store_.Size(); }
D3DFORMAT GlIndexBuffer::GetFormat() { return format_; }

// Scans all whole indices once and keeps the result until a changing unlock. A trailing partial
// index is ignored.
void GlIndexBuffer::WholeRange(std::uint32_t* lowest, std::uint32_t* highest) {
    if (!wholeRangeKnown_) {
        ScanRange(0, store_.Size() / IndexSize(), &wholeLowest_, &wholeHighest_);
        wholeRangeKnown_ = true;
    }
    *lowest = wholeLowest_;
    *highest = wholeHighest_;
}

// memcpy reads an index at any alignment.
std::uint32_t GlIndexBuffer::IndexAt(UINT i) const {
    const std::uint8_t* bytes = store_.Bytes();
    if (format_ == D3DFMT_INDEX32) {
        std::uint32_t index;
        std::memcpy(&index, bytes + std::size_t{i} * 4, 4);
        return index;
    }
    std::uint16_t index16;
    std::memcpy(&index16, bytes + std::size_t{i} * 2, 2);
    return index16;
}

// An empty range gives 0 and 0, not UINT32_MAX and 0.
void GlIndexBuffer::ScanRange(UINT first, UINT count, std::uint32_t* lowest, std::uint32_t* highest) const {
    std::uint32_t low = UINT32_MAX, high = 0;
    for (UINT i = first; i < first + count; ++i) {
        const std::uint32_t index = IndexAt(i);
        low = std::min(low, index);
        high = std::max(high, index);
    }
    *lowest = count ? low : 0;
    *highest = high;
}

// The answer is cached for the last DrawSource only. A list draws indexCount / 3 triangles,
// ignoring leftovers, and a strip draws indexCount - 2. Above kMaxTieCheckedTriangles the answer
// is false without checking. Each corner is read from sizeof(Corner) bytes at offset + (baseVertex
// + index) * stride.
bool GlIndexBuffer::FrontFacesFirstKeepsPicture(const DrawSource& draw) {
    if (tieDecision_ && tieDecision_->first == draw) return tieDecision_->second;
    const UINT triangleCount = draw.strip ? draw.indexCount - 2 : draw.indexCount / 3;
    bool keeps = false;
    if (triangleCount <= kMaxTieCheckedTriangles) {
        const std::uint8_t* vertices = draw.vertices->Store().Bytes() + draw.offset;
        auto corner = [&](UINT i) {
            const std::int64_t vertex = draw.baseVertex + std::int64_t{IndexAt(draw.startIndex + i)};
            Corner c;
            std::memcpy(c.data(), vertices + vertex * draw.stride, sizeof c);
            return c;
        };
        std::vector<Triangle> triangles;
        triangles.reserve(triangleCount);
        for (UINT t = 0; t < triangleCount; ++t) {
            if (draw.strip) {
                // Every other triangle of a strip is wound the other way round.
                const bool odd = t % 2 == 1;
                // For example, triangle 1 of a strip takes corners 1, 3, 2, so all triangles keep
                // one winding.
                triangles.push_back({corner(t), corner(odd ? t + 2 : t + 1), corner(odd ? t + 1 : t + 2)});
            } else {
                triangles.push_back({corner(3 * t), corner(3 * t + 1), corner(3 * t + 2)});
            }
        }
        keeps = OpposedFacesCannotTie(triangles);
    }
    tieDecision_.emplace(draw, keeps);
    return keeps;
}

}  // namespace platform::gl
