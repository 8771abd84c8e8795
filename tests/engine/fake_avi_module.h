// A stand-in AVI module for tests, installed with
// platform::SetModuleLoader(&FakeAvi::loader): every AVIFile call the engine
// makes is seen in FakeAvi::calls.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/seams.h"
#include "platform/vfw.h"

namespace enginetest {

// The stand-in module: one file, a stream per open (start and length set by
// the test), frames as 24-bit DIBs of a chosen size or exactly the bytes
// the test gives.
struct FakeAvi {
    static inline std::vector<std::string> calls;
    static inline int loads = 0, frees = 0, lookups = 0;
    static inline bool loadable = true;
    static inline LONG start = 0, length = 375;
    static inline LONG width = 4, height = 2;
    static inline bool frames = true;  // false: the decompressor gives no frame
    static inline std::vector<unsigned char> dib;
    static inline std::vector<unsigned char> givenDib;  // when not empty: every frame, as it is
    static inline std::string lacking;  // a function the module does not export

    struct Object : IAVIStream {
        unsigned long AddRef() override { return 1; }
        unsigned long Release() override { return 0; }
    };
    static inline Object file, getFrame;
    static inline Object streams[4];
    static inline int streamsOpened = 0;
    static inline int moduleToken;

    static void Reset() {
        calls.clear();
        loads = frees = lookups = 0;
        loadable = true;
        start = 0;
        length = 375;
        width = 4;
        height = 2;
        frames = true;
        givenDib.clear();
        lacking.clear();
        streamsOpened = 0;
    }

    static void Init() { calls.push_back("AVIFileInit"); }
    static void Exit() { calls.push_back("AVIFileExit"); }
    static HRESULT Open(PAVIFILE* out, LPCSTR name, UINT mode, const GUID*) {
        calls.push_back("AVIFileOpen(" + std::string(name) + ", " + std::to_string(mode) + ")");
        if (std::strcmp(name, "missing.avi") == 0) return AVIERR_FILEOPEN;
        *out = reinterpret_cast<PAVIFILE>(&file);
        return S_OK;
    }
    static ULONG_ FileRelease(PAVIFILE) {
        calls.push_back("AVIFileRelease");
        return 0;
    }
    static HRESULT GetStream(PAVIFILE, PAVISTREAM* out, DWORD type, LONG index) {
        calls.push_back("AVIFileGetStream(" + std::to_string(type) + ", " + std::to_string(index) + ")");
        *out = &streams[streamsOpened++ % 4];
        return S_OK;
    }
    static ULONG_ StreamRelease(PAVISTREAM) {
        calls.push_back("AVIStreamRelease");
        return 0;
    }
    static LONG Start(PAVISTREAM) { return start; }
    static LONG Length(PAVISTREAM) { return length; }
    static PGETFRAME FrameOpen(PAVISTREAM, BITMAPINFOHEADER* wanted) {
        calls.push_back("GetFrameOpen(" + std::to_string(reinterpret_cast<std::uintptr_t>(wanted)) + ")");
        return reinterpret_cast<PGETFRAME>(&getFrame);
    }
    static void* GetFrame(PGETFRAME, LONG position) {
        calls.push_back("GetFrame(" + std::to_string(position) + ")");
        if (!frames) return nullptr;
        if (!givenDib.empty()) return givenDib.data();
        // Exactly the DIB's own bytes, so that a read past them shows in
        // the sanitizer build.
        const int stride = (width * 3 + 3) / 4 * 4;
        dib.assign(sizeof(BITMAPINFOHEADER) + std::size_t(stride) * height, 0x80);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = width;
        h.biHeight = height;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biSizeImage = DWORD(stride * height);
        std::memcpy(dib.data(), &h, sizeof h);
        return dib.data();
    }
    static HRESULT FrameClose(PGETFRAME) {
        calls.push_back("GetFrameClose");
        return S_OK;
    }

    static HMODULE Load(LPCSTR name) {
        ++loads;
        calls.push_back("Load(" + std::string(name) + ")");
        return loadable ? reinterpret_cast<HMODULE>(&moduleToken) : nullptr;
    }
    static FARPROC Find(HMODULE, LPCSTR name) {
        ++lookups;
        const std::string n = name;
        if (n == lacking) return nullptr;
#define FAKE(exported, fn) \
    if (n == #exported) return reinterpret_cast<FARPROC>(&fn);
        FAKE(AVIFileInit, Init)
        FAKE(AVIFileExit, Exit)
        FAKE(AVIFileOpen, Open)
        FAKE(AVIFileRelease, FileRelease)
        FAKE(AVIFileGetStream, GetStream)
        FAKE(AVIStreamRelease, StreamRelease)
        FAKE(AVIStreamStart, Start)
        FAKE(AVIStreamLength, Length)
        FAKE(AVIStreamGetFrameOpen, FrameOpen)
        FAKE(AVIStreamGetFrame, GetFrame)
        FAKE(AVIStreamGetFrameClose, FrameClose)
#undef FAKE
        return nullptr;
    }
    static BOOL Free(HMODULE) {
        ++frees;
        calls.push_back("Free");
        return TRUE;
    }
    static inline const platform::ModuleLoader loader{&Load, &Find, &Free};
};

}  // namespace enginetest
