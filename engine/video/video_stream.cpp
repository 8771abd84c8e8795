#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/engine_state.h"
#include "engine/video/video.h"
#include "platform/d3dx9.h"
#include "platform/packed_dib.h"
#include "platform/system.h"
#include "platform/texture_handover.h"

namespace {

constexpr const char* kModuleName = "AVIFIL32.DLL";

// The frame a texture object was made from: frame n of a stream is one
// picture however often it is asked for, so when the Texture holding that
// object is given the same frame again, the new texture's rows are the ones
// that object was made from.
struct ShownFrame {
    const IDirect3DTexture9* texture = nullptr;
    PAVISTREAM stream = nullptr;
    LONG frame = 0;
    bool operator==(const ShownFrame&) const = default;
};

// The AVIFile module, loaded once for all open streams and unloaded when
// the last of them is closed, and the file each stream came from. Beside
// them, why the last open or frame failed, the first function the module
// lacked since the call being explained, and the frame put last.
struct VideoLibrary {
    HMODULE module = nullptr;
    int users = 0;
    std::vector<std::pair<PAVISTREAM, PAVIFILE>> files;
    std::string error;
    const char* missing = nullptr;
    ShownFrame shown;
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
        if (Library().missing == nullptr) Library().missing = name;
        if constexpr (std::is_void_v<Result>) return;
        else return Result{};
    } else {
        // Through void (*)(), the type any function pointer may pass as.
        return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc))(args...);
    }
}

#define AVI(name, ...) Call<name##Fn>(#name __VA_OPT__(, ) __VA_ARGS__)

// The byte count of a packed DIB from its header (platform/packed_dib.h,
// the rule the texture loader checks it by); 0 when the header does not
// describe a DIB that is read. The count covers the DIB's own bytes only,
// so the loader is never told of bytes behind the frame.
std::size_t DibByteCount(const BITMAPINFOHEADER& h) {
    const auto layout = platform::ReadPackedDibLayout(h);
    return layout ? std::size_t(layout->totalBytes) : 0;
}

// Empty when the texture now shows the frame, else why not.
std::string PutFrame(Texture& texture, const BITMAPINFOHEADER* dib, PAVISTREAM stream, LONG frame) {
    const std::size_t size = dib ? DibByteCount(*dib) : 0;
    if (size == 0) return "the AVI module delivered a frame that is not a packed DIB";
    const UINT width = UINT(dib->biWidth), height = UINT(std::abs(dib->biHeight));
    IDirect3DTexture9* made = nullptr;
    // The old frame is let go of once the new one exists; until then the
    // device may fill the new one in the old one's storage rather than hold
    // two frames, and keep what it holds for the same frame asked for again.
    const ShownFrame asked{texture.texture, stream, frame};
    auto* handover = platform::TextureHandoverOf(EngineState.Device);
    using Rows = platform::TextureHandover::Rows;
    if (handover && texture.texture)
        handover->OfferStorage(texture.texture, asked == Library().shown ? Rows::kSameAsOutgoing : Rows::kNew);
    const HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
        EngineState.Device, dib, UINT(size), width, height, 1, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED,
        D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0, nullptr, nullptr, &made);
    if (handover) handover->OfferStorage(nullptr, Rows::kNew);
    if (result != S_OK || made == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "no texture could be made from the %u x %u frame (error 0x%08X)", width,
                      height, unsigned(result));
        return text;
    }
    texture.width = std::int32_t(width);
    texture.height = std::int32_t(height);
    if (texture.texture) texture.texture->Release();
    texture.texture = made;
    Library().shown = {made, stream, frame};
    return {};
}

// The module's reason for its last refusal; empty when it gives none.
std::string ModuleText() {
    VideoLibrary& lib = Library();
    FARPROC proc = lib.module ? GetProcAddress(lib.module, AVIFILE_ERROR_TEXT_NAME) : nullptr;
    const char* text = proc ? reinterpret_cast<AVIFileErrorTextFn>(reinterpret_cast<void (*)()>(proc))() : nullptr;
    return text ? text : "";
}

// Why the module refused its last call: its own text where it gives one,
// else what the result code says.
std::string ModuleReason(HRESULT result) {
    VideoLibrary& lib = Library();
    if (lib.missing) return std::string("the AVI module has no function ") + lib.missing;
    if (std::string text = ModuleText(); !text.empty()) return text;
    switch (result) {
        case AVIERR_FILEOPEN: return "the file cannot be opened";
        case AVIERR_BADFORMAT: return "not a RIFF AVI file";
        case AVIERR_NODATA: return "the file has no video stream";
        case AVIERR_UNSUPPORTED: return "the file is beyond what the AVI module plays";
        default: break;
    }
    char text[48];
    std::snprintf(text, sizeof text, "the AVI module refused it (error 0x%08X)", unsigned(result));
    return text;
}

}  // namespace

VideoStream OpenVideoStream(const char* fileName) {
    VideoLibrary& lib = Library();
    lib.error.clear();
    lib.shown = {};
    if (lib.module == nullptr) {
        lib.module = LoadLibraryA(kModuleName);
        if (lib.module == nullptr) {
            const char* why = ModuleLoadErrorText();
            lib.error = std::string("the AVI module cannot be loaded: ") + (*why ? why : "no reason given");
            return nullptr;
        }
    }
    ++lib.users;
    AVI(AVIFileInit);

    PAVIFILE file = nullptr;
    lib.missing = nullptr;
    const HRESULT opened =
        AVI(AVIFileOpen, &file, fileName, UINT(OF_SHARE_DENY_WRITE), static_cast<GUID*>(nullptr));
    if (opened != S_OK || file == nullptr) {
        lib.error = ModuleReason(opened);
        return nullptr;
    }
    PAVISTREAM stream = nullptr;
    lib.missing = nullptr;
    const HRESULT found = AVI(AVIFileGetStream, file, &stream, streamtypeVIDEO, LONG(0));
    if (found != S_OK || stream == nullptr) {
        lib.error = ModuleReason(found);
        AVI(AVIFileRelease, file);
        return nullptr;
    }
    lib.files.emplace_back(stream, file);
    return VideoStreamOf(stream);
}

int GetVideoLength(VideoStream video) {
    PAVISTREAM stream = StreamOf(video);
    if (stream == nullptr) return 0;
    return AVI(AVIStreamLength, stream);
}

int ShowVideoFrame(VideoStream video, ObjectHandle handle, int frame) {
    Texture* texture = ResolveHandle(EngineState.TextureList.get(), handle);
    if (texture == nullptr) return 0;
    PAVISTREAM stream = StreamOf(video);
    if (stream == nullptr) return 1;

    VideoLibrary& lib = Library();
    const LONG start = AVI(AVIStreamStart, stream);
    const LONG length = AVI(AVIStreamLength, stream);
    lib.missing = nullptr;
    PGETFRAME decompressor =
        AVI(AVIStreamGetFrameOpen, stream, reinterpret_cast<BITMAPINFOHEADER*>(AVIGETFRAMEF_BESTDISPLAYFMT));
    // The upper bound wins when the stream is shorter than its start.
    if (frame < start) frame = start;
    if (frame > length - 1) frame = length - 1;

    if (decompressor == nullptr) {
        // A module without a text of its own (the system's AVIFile) refuses
        // only when none of the installed decompressors takes the format.
        const std::string text = lib.missing ? std::string() : ModuleText();
        lib.error = lib.missing || !text.empty()
                        ? "no decompressor: " + ModuleReason(E_FAIL)
                        : std::string("no decompressor installed decodes the stream's video format");
        return 1;
    }
    const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVI(AVIStreamGetFrame, decompressor, LONG(frame)));
    if (dib) {
        lib.error = PutFrame(*texture, dib, stream, LONG(frame));
    } else {
        lib.error = ModuleText();  // "the video stream has no frames", ...
        if (lib.error.empty()) lib.error = "frame " + std::to_string(frame) + " cannot be decoded";
    }
    AVI(AVIStreamGetFrameClose, decompressor);
    return 1;
}

int CloseVideoStream(VideoStream video) {
    PAVISTREAM stream = StreamOf(video);
    VideoLibrary& lib = Library();
    lib.shown = {};
    if (stream) {
        auto it = std::find_if(lib.files.begin(), lib.files.end(), [&](const auto& f) { return f.first == stream; });
        // Not open: its objects may be gone already, and the module belongs
        // to the streams that are.
        if (it == lib.files.end()) return 0;
        AVI(AVIStreamRelease, stream);
        AVI(AVIFileRelease, it->second);
        lib.files.erase(it);
    }
    AVI(AVIFileExit);
    if (lib.users > 0 && --lib.users == 0) {
        FreeLibrary(lib.module);
        lib.module = nullptr;
    }
    return 0;
}

const char* GetVideoErrorText() { return Library().error.c_str(); }
