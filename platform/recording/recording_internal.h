// Internals of the recording backend shared by its source files: the
// resources it hands out and small log helpers. Not for use outside this folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/recording/recording_device.h"

namespace platform::recording {

std::string FormatColor(D3DCOLOR color);
std::string FormatRect(const RECT* rect);
std::string FormatPointer(const void* pointer, const char* what);

// What every recording resource has: a reference count, its log name and the
// device that made it. The device outlives none of its resources by force:
// when it goes first it detaches them, and they still log their destruction.
struct ResourceCore {
    ResourceCore(std::shared_ptr<CallLog> owner, RecordingDevice* maker) : log(std::move(owner)), device(maker) {}

    std::shared_ptr<CallLog> log;
    RecordingDevice* device = nullptr;
    std::string name;
    unsigned long refs = 1;

    // Drops one reference; at zero logs "Destroy(name)" and leaves the device.
    // Returns the new count; the caller deletes itself when it is 0.
    unsigned long Drop(const void* self);
};

// Bytes per pixel of the texture formats the recording device keeps; 0 for
// a format it has no textures for.

class RecordingTexture final : public IDirect3DTexture9 {
public:
    RecordingTexture(std::shared_ptr<CallLog> log, RecordingDevice* device, UINT width, UINT height, UINT levels,
                     DWORD usage, D3DFORMAT format, D3DPOOL pool);

    unsigned long AddRef() override { return ++core.refs; }
    unsigned long Release() override;
    DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect(UINT level) override;

    ResourceCore core;

private:
    struct Level {
        UINT width, height;
        std::vector<BYTE> bytes;
        bool locked = false;
    };
    std::vector<Level> levels_;
    DWORD usage_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    UINT pixelBytes_;
};

// CPU bytes behind a vertex or an index buffer. Buffers may be locked again
// while locked, as on the real device; each Lock needs its Unlock.
class BufferBytes {
public:
    explicit BufferBytes(UINT length) : bytes_(length) {}
    HRESULT Lock(UINT offset, UINT size, void** data);
    HRESULT Unlock();
    UINT Size() const { return static_cast<UINT>(bytes_.size()); }

private:
    std::vector<BYTE> bytes_;
    int locks_ = 0;
};

class RecordingVertexBuffer final : public IDirect3DVertexBuffer9 {
public:
    RecordingVertexBuffer(std::shared_ptr<CallLog> log, RecordingDevice* device, UINT length, DWORD usage, DWORD fvf,
                          D3DPOOL pool)
        : core{std::move(log), device}, bytes_(length), usage_(usage), fvf_(fvf), pool_(pool) {}
    unsigned long AddRef() override { return ++core.refs; }
    unsigned long Release() override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return bytes_.Lock(offset, size, data); }
    HRESULT Unlock() override { return bytes_.Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage_, pool_, bytes_.Size(), fvf_};
        return S_OK;
    }
    UINT GetSize() override { return bytes_.Size(); }

    ResourceCore core;

private:
    BufferBytes bytes_;
    DWORD usage_;
    DWORD fvf_;
    D3DPOOL pool_;
};

class RecordingIndexBuffer final : public IDirect3DIndexBuffer9 {
public:
    RecordingIndexBuffer(std::shared_ptr<CallLog> log, RecordingDevice* device, UINT length, D3DFORMAT format)
        : core{std::move(log), device}, bytes_(length), format_(format) {}
    unsigned long AddRef() override { return ++core.refs; }
    unsigned long Release() override;
    HRESULT Lock(UINT offset, UINT size, void** data, DWORD) override { return bytes_.Lock(offset, size, data); }
    HRESULT Unlock() override { return bytes_.Unlock(); }
    UINT GetSize() override { return bytes_.Size(); }
    D3DFORMAT GetFormat() override { return format_; }

    ResourceCore core;

private:
    BufferBytes bytes_;
    D3DFORMAT format_;
};

}  // namespace platform::recording
