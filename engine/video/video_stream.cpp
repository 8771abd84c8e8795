#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/video/video.h"
#include "platform/d3dx9.h"
#include "platform/system.h"

namespace {

constexpr const char* kModuleName = "AVIFIL32.DLL";

// The AVIFile module, loaded once for all open streams and unloaded when
// the last of them is closed, and the file each stream came from.
struct VideoLibrary {
    HMODULE module = nullptr;
    int users = 0;
    std::vector<std::pair<PAVISTREAM, PAVIFILE>> files;
};

VideoLibrary& Library() {
    static VideoLibrary library;
    return library;
}

// Each function is looked up by name when it is called; one the module does
// not have is not called, and its result reads as zero.
template <class Fn, class... Args>
auto Call(const char* name, Args... args) {
    using Result = decltype(std::declval<Fn>()(args...));
    FARPROC proc = Library().module ? GetProcAddress(Library().module, name) : nullptr;
    if (proc == nullptr) {
        if constexpr (std::is_void_v<Result>) return;
        else return Result{};
    } else {
        return reinterpret_cast<Fn>(proc)(args...);
    }
}

#define AVI(name, ...) Call<name##Fn>(#name __VA_OPT__(, ) __VA_ARGS__)

// The byte count of a packed DIB from its header: header, colour table and
// pixel rows padded to 4 bytes. 0 when the header does not describe a DIB
// we can read.
std::size_t DibByteCount(const BITMAPINFOHEADER& h) {
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024) return 0;
    if (h.biWidth <= 0 || h.biWidth > 16384 || h.biHeight == 0 || h.biHeight < -16384 || h.biHeight > 16384)
        return 0;
    if (h.biBitCount != 8 && h.biBitCount != 24 && h.biBitCount != 32) return 0;
    std::size_t palette = 0;
    if (h.biBitCount <= 8) palette = 4 * std::size_t(h.biClrUsed ? std::min<DWORD>(h.biClrUsed, 256) : 256);
    if (h.biCompression == BI_BITFIELDS) palette += 12;
    const std::size_t stride = (std::size_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const std::size_t rows = std::size_t(std::abs(h.biHeight));
    return h.biSize + palette + stride * rows;
}

void PutFrame(Texture& texture, const BITMAPINFOHEADER* dib) {
    const std::size_t size = dib ? DibByteCount(*dib) : 0;
    if (size == 0) return;
    const UINT width = UINT(dib->biWidth), height = UINT(std::abs(dib->biHeight));
    IDirect3DTexture9* made = nullptr;
    if (D3DXCreateTextureFromFileInMemoryEx(EngineState.Device, dib, UINT(size), width, height, 1, 0,
                                            D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0,
                                            nullptr, nullptr, &made) != S_OK ||
        made == nullptr)
        return;
    texture.width = std::int32_t(width);
    texture.height = std::int32_t(height);
    if (texture.texture) texture.texture->Release();
    texture.texture = made;
}

}  // namespace

VideoStream OpenVideoStream(const char* fileName) {
    VideoLibrary& lib = Library();
    if (lib.module == nullptr) {
        lib.module = LoadLibraryA(kModuleName);
        if (lib.module == nullptr) return nullptr;
    }
    ++lib.users;
    AVI(AVIFileInit);

    PAVIFILE file = nullptr;
    if (AVI(AVIFileOpen, &file, fileName, UINT(OF_SHARE_DENY_WRITE), static_cast<const GUID*>(nullptr)) != S_OK ||
        file == nullptr)
        return nullptr;
    PAVISTREAM stream = nullptr;
    if (AVI(AVIFileGetStream, file, &stream, streamtypeVIDEO, LONG(0)) != S_OK || stream == nullptr) {
        AVI(AVIFileRelease, file);
        return nullptr;
    }
    lib.files.emplace_back(stream, file);
    return stream;
}

int GetVideoLength(VideoStream stream) {
    if (stream == nullptr) return 0;
    return AVI(AVIStreamLength, stream);
}

int ShowVideoFrame(VideoStream stream, ObjectHandle handle, int frame) {
    Texture* texture = ResolveHandle(EngineState.TextureList.get(), handle);
    if (texture == nullptr) return 0;
    if (stream == nullptr) return 1;

    const LONG start = AVI(AVIStreamStart, stream);
    const LONG length = AVI(AVIStreamLength, stream);
    PGETFRAME decompressor =
        AVI(AVIStreamGetFrameOpen, stream, reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT));
    // The upper bound wins when the stream is shorter than its start.
    if (frame < start) frame = start;
    if (frame > length - 1) frame = length - 1;

    if (decompressor) {
        PutFrame(*texture, static_cast<const BITMAPINFOHEADER*>(AVI(AVIStreamGetFrame, decompressor, LONG(frame))));
        AVI(AVIStreamGetFrameClose, decompressor);
    }
    return 1;
}

int CloseVideoStream(VideoStream stream) {
    VideoLibrary& lib = Library();
    if (stream) {
        auto it = std::find_if(lib.files.begin(), lib.files.end(), [&](const auto& f) { return f.first == stream; });
        AVI(AVIStreamRelease, stream);
        if (it != lib.files.end()) {
            AVI(AVIFileRelease, it->second);
            lib.files.erase(it);
        }
    }
    AVI(AVIFileExit);
    if (lib.users > 0 && --lib.users == 0) {
        FreeLibrary(lib.module);
        lib.module = nullptr;
    }
    return 0;
}
