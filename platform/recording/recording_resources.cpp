// Textures and buffers of the recording device: plain CPU memory with the
// reference counting and lock rules of the real resources.
#include <cstdio>

#include "platform/recording/recording_internal.h"

namespace platform::recording {

std::string FormatColor(D3DCOLOR color) {
    char text[16];
    // Always prints eight hex digits: 0x80 becomes "0x00000080", and 0xFF00FF00 becomes
    // "0xFF00FF00".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(color));
    return text;
}

std::string FormatRect(const RECT* rect) {
    if (!rect) return "null";
    return "(" + std::to_string(rect->left) + ", " + std::to_string(rect->top) + ", " + std::to_string(rect->right) +
           ", " + std::to_string(rect->bottom) + ")";
}

// Logs only whether the pointer is set, using the caller's word for it.
std::string FormatPointer(const void* pointer, const char* what) { return pointer ? what : "null"; }

unsigned long ResourceCore::Drop(const void* self) {
    // Any count left above zero returns at once, with no log line.
    if (--refs > 0) return refs;
    log->Add("Destroy(" + name + ")");
    // device is null once the device has detached this resource. Otherwise the device is told to
    // drop its record of self. The Destroy line is logged in both cases.
    if (device) device->Forget(self);
    return 0;
}

RecordingTexture::RecordingTexture(std::shared_ptr<CallLog> log, RecordingDevice* device, UINT width, UINT height,
                                   UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : core{std::move(log), device}, usage_(usage), format_(format), pool_(pool), pixelBytes_(TextureFormatBytes(format)) {
    // Builds a mip chain that halves each side per level and clamps it at 1. For example, 8x2 with
    // four levels gives 8x2, 4x1, 2x1 and 1x1. A format for which TextureFormatBytes gives 0
    // leaves every level with no bytes.
    for (UINT i = 0; i < levels; ++i) {
        levels_.push_back(Level{width, height, std::vector<BYTE>(std::size_t{width} * height * pixelBytes_)});
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

unsigned long RecordingTexture::Release() {
    const unsigned long left = core.Drop(this);
    // Only the caller that takes the count to zero deletes the object. The value returned is the
    // count that was left.
    if (left == 0) delete this;
    return left;
}

HRESULT RecordingTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
    *desc = D3DSURFACE_DESC{format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0,
                            levels_[level].width, levels_[level].height};
    return S_OK;
}

HRESULT RecordingTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
    Level& l = levels_[level];
    // Each level takes one lock at a time; a second LockRect before UnlockRect is refused.
    if (l.locked) return D3DERR_INVALIDCALL;
    RECT whole{0, 0, static_cast<LONG>(l.width), static_cast<LONG>(l.height)};
    const RECT& r = rect ? *rect : whole;
    // The rectangle must be non-empty and lie inside the level; a null rect means the whole level.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    const std::size_t pitch = std::size_t{l.width} * pixelBytes_;
    locked->Pitch = static_cast<INT>(pitch);
    // Pitch is always the full row width, and pBits points at (left, top). For a 4x4 level at 4
    // bytes per pixel with rect (1, 2, 3, 4): pitch is 16 and the offset is 2*16 + 1*4 = 36.
    locked->pBits = l.bytes.data() + std::size_t(r.top) * pitch + std::size_t(r.left) * pixelBytes_;
    l.locked = true;
    return S_OK;
}

HRESULT RecordingTexture::UnlockRect(UINT level) {
    if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
    levels_[level].locked = false;
    return S_OK;
}

HRESULT BufferBytes::Lock(UINT offset, UINT size, void** data) {
    if (!data) return D3DERR_INVALIDCALL;
    // Size 0 maps everything from offset on.
    if (offset > bytes_.size() || std::size_t{offset} + size > bytes_.size()) return D3DERR_INVALIDCALL;
    *data = bytes_.data() + offset;
    // Lock calls are counted, and Unlock below refuses once the count is back at zero.
    ++locks_;
    return S_OK;
}

HRESULT BufferBytes::Unlock() {
    if (locks_ == 0) return D3DERR_INVALIDCALL;
    --locks_;
    return S_OK;
}

// Vertex and index buffers follow the texture's pattern: Drop logs the destruction and detaches
// the buffer, and the call that reaches zero deletes it.
unsigned long RecordingVertexBuffer::Release() {
    const unsigned long left = core.Drop(this);
    if (left == 0) delete this;
    return left;
}

unsigned long RecordingIndexBuffer::Release() {
    const unsigned long left = core.Drop(this);
    if (left == 0) delete this;
    return left;
}

}  // namespace platform::recording
