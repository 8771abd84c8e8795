// Loads the AVI module the way the engine does: <program directory>/avifil32.so
// by file name, every function looked up by its exported name. For the AVI
// tests and the clip checker, which live in the same bin directory.
#pragma once

#include "platform/avifile/avifile_debug.h"
#include "platform/vfw.h"
#include "tests/avifile/frame_number.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

class AviModule {
public:
    AviModule() {
        char self[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, length > 0 ? std::size_t(length) : 0);
        path = path.substr(0, path.find_last_of('/') + 1) + "avifil32.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            error_ = dlerror();
            return;
        }
#define AVI_MODULE_FIND(name, ret, args) name = reinterpret_cast<name##Fn>(Find(#name));
        AVIFILE_FUNCTIONS(AVI_MODULE_FIND)
#undef AVI_MODULE_FIND
        AVIStreamDecodeCount = reinterpret_cast<AVIStreamDecodeCountFn>(Find(AVISTREAM_DECODE_COUNT_NAME));
        AVIFileErrorText = reinterpret_cast<AVIFileErrorTextFn>(Find(AVIFILE_ERROR_TEXT_NAME));
    }
    ~AviModule() {
        if (handle_) dlclose(handle_);
    }
    AviModule(const AviModule&) = delete;
    AviModule& operator=(const AviModule&) = delete;

    bool ok() const { return handle_ && error_.empty(); }
    const std::string& error() const { return error_; }

#define AVI_MODULE_MEMBER(name, ret, args) name##Fn name = nullptr;
    AVIFILE_FUNCTIONS(AVI_MODULE_MEMBER)
#undef AVI_MODULE_MEMBER
    AVIStreamDecodeCountFn AVIStreamDecodeCount = nullptr;
    AVIFileErrorTextFn AVIFileErrorText = nullptr;
    std::string LastError() const { return AVIFileErrorText ? AVIFileErrorText() : "(no AVIFileErrorText)"; }

private:
    void* Find(const char* name) {
        void* symbol = dlsym(handle_, name);
        if (!symbol) error_ += std::string("missing ") + name + "; ";
        return symbol;
    }

    void* handle_ = nullptr;
    std::string error_;
};

// A file and its first video stream, opened as the engine opens them and
// released at the end of the scope.
class AviClip {
public:
    AviClip(const AviModule& avi, const std::string& path) : avi_(avi) {
        avi_.AVIFileInit();
        open_result = avi_.AVIFileOpen(&file, path.c_str(), OF_SHARE_DENY_WRITE, nullptr);
        if (open_result == S_OK) stream_result = avi_.AVIFileGetStream(file, &stream, streamtypeVIDEO, 0);
    }
    ~AviClip() {
        if (stream) avi_.AVIStreamRelease(stream);
        if (file) avi_.AVIFileRelease(file);
        avi_.AVIFileExit();
    }
    AviClip(const AviClip&) = delete;
    AviClip& operator=(const AviClip&) = delete;

    bool ok() const { return stream != nullptr; }

    // One frame the engine's way: open a decompressor, get, close. Returns
    // the frame number read from the picture, -1 unreadable, -2 no frame.
    int ReadOnce(LONG position) const {
        PGETFRAME frames = avi_.AVIStreamGetFrameOpen(stream, reinterpret_cast<BITMAPINFOHEADER*>(
                                                                  AVIGETFRAMEF_BESTDISPLAYFMT));
        if (!frames) return -2;
        int number = Read(frames, position);
        avi_.AVIStreamGetFrameClose(frames);
        return number;
    }

    int Read(PGETFRAME frames, LONG position) const {
        const auto* dib = static_cast<const BITMAPINFOHEADER*>(avi_.AVIStreamGetFrame(frames, position));
        return dib ? ReadFrameNumber(dib) : -2;
    }

    long long decodes() const { return avi_.AVIStreamDecodeCount(stream); }

    PAVIFILE file = nullptr;
    PAVISTREAM stream = nullptr;
    HRESULT open_result = E_FAIL;
    HRESULT stream_result = E_FAIL;

private:
    const AviModule& avi_;
};

// The module, loaded once per test program on first use.
inline AviModule& Avi() {
    static AviModule module;
    return module;
}
