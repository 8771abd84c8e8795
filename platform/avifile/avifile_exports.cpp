// The exported AVIFile functions of avifil32.so and the reference-counted
// objects behind them.
//
// A file object holds the whole file in memory (read once at open: the file
// stays free to be deleted or replaced) and its layout. Each stream shares
// those bytes. A decompressor (IGetFrame) owns a FrameDecoder; when it is
// closed, the decoder is parked in its stream and handed to the stream's next
// decompressor, so a caller that opens and closes a decompressor around every
// frame still gets the cached, one-step-per-frame decoding.
//
// Only reading is supported: write modes and explicit handlers are refused.
// Nothing throws out of these functions.
#include "platform/avifile/avifile_debug.h"
#include "platform/avifile/frame_decoder.h"
#include "platform/avifile/riff_reader.h"
#include "platform/ref_counted.h"
#include "platform/vfw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#define AVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::avi {
namespace {

constexpr std::int64_t kMaxFileBytes = std::int64_t(1) << 30;
constexpr UINT kWriteModes = 0x0001 | 0x0002 | 0x1000;  // OF_WRITE, OF_READWRITE, OF_CREATE

class FileObject final : public RefCounted<IAVIFile> {
public:
    explicit FileObject(std::shared_ptr<const AviContents> contents) : contents_(std::move(contents)) {}
    const std::shared_ptr<const AviContents>& contents() const { return contents_; }

private:
    std::shared_ptr<const AviContents> contents_;
};

class StreamObject final : public RefCounted<IAVIStream> {
public:
    explicit StreamObject(std::shared_ptr<const AviContents> contents) : contents_(std::move(contents)) {}

    const VideoTrack& track() const { return *contents_->layout.video; }
    LONG Start() const { return track().start; }
    LONG Length() const { return LONG(std::min<std::size_t>(track().chunks.size(), INT32_MAX / 2)); }
    long long decode_count() const { return decode_count_; }

    std::unique_ptr<FrameDecoder> TakeDecoder(int bits_per_pixel) {
        if (parked_ && parked_->bits_per_pixel() == bits_per_pixel) return std::move(parked_);
        return FrameDecoder::Create(contents_, bits_per_pixel, &decode_count_);
    }
    void ParkDecoder(std::unique_ptr<FrameDecoder> decoder) {
        if (decoder) parked_ = std::move(decoder);
    }

private:
    std::shared_ptr<const AviContents> contents_;
    std::int64_t decode_count_ = 0;
    std::unique_ptr<FrameDecoder> parked_;  // after the counter it points to: destroyed first
};

class GetFrameObject final : public RefCounted<IGetFrame> {
public:
    GetFrameObject(StreamObject* stream, std::unique_ptr<FrameDecoder> decoder)
        : stream_(stream), decoder_(std::move(decoder)) {
        stream_->AddRef();
    }
    ~GetFrameObject() override {
        stream_->ParkDecoder(std::move(decoder_));
        stream_->Release();
    }

    void* Frame(LONG position) {
        const std::int64_t index = std::int64_t(position) - stream_->Start();
        return const_cast<BITMAPINFOHEADER*>(decoder_->Frame(index));
    }

private:
    StreamObject* stream_;
    std::unique_ptr<FrameDecoder> decoder_;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

HRESULT ReadWholeFile(const char* name, std::vector<std::uint8_t>& bytes) {
    FileDescriptor fd(open(name, O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return AVIERR_FILEOPEN;
    if (info.st_size > kMaxFileBytes) return AVIERR_FILEREAD;
    bytes.resize(std::size_t(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return AVIERR_FILEREAD;
        if (got == 0) break;  // the file shrank meanwhile: use what there is
        done += std::size_t(got);
    }
    bytes.resize(done);
    return S_OK;
}

HRESULT OpenFile(PAVIFILE* file, LPCSTR name, UINT mode, const GUID* handler) {
    if (!file) return E_INVALIDARG;
    *file = nullptr;
    if (!name || handler || (mode & kWriteModes)) return E_INVALIDARG;

    auto contents = std::make_shared<AviContents>();
    if (const HRESULT read = ReadWholeFile(name, contents->bytes); FAILED(read)) return read;
    std::optional<AviLayout> layout = ReadAviLayout(contents->bytes);
    if (!layout) return AVIERR_BADFORMAT;
    contents->layout = std::move(*layout);
    *file = new FileObject(std::move(contents));
    return S_OK;
}

// The format a decompressor delivers: 24-bit unless the caller asks for a
// 32-bit bottom-up BI_RGB of the stream's size. 0: not one we can deliver.
int WantedBitsPerPixel(const BITMAPINFOHEADER* wanted, const VideoTrack& track) {
    if (!wanted || reinterpret_cast<std::uintptr_t>(wanted) == AVIGETFRAMEF_BESTDISPLAYFMT) return 24;
    if (wanted->biCompression != BI_RGB || wanted->biHeight < 0) return 0;
    if (wanted->biWidth != 0 && wanted->biWidth != track.format.biWidth) return 0;
    if (wanted->biHeight != 0 && std::int64_t(wanted->biHeight) != std::abs(std::int64_t(track.format.biHeight)))
        return 0;
    return (wanted->biBitCount == 24 || wanted->biBitCount == 32) ? wanted->biBitCount : 0;
}

int& InitCount() {
    static int count = 0;
    return count;
}

}  // namespace
}  // namespace platform::avi

using platform::avi::FileObject;
using platform::avi::GetFrameObject;
using platform::avi::StreamObject;

#define AVI_DECLARE_EXPORT(name, ret, args) AVI_EXPORT ret name args;
AVIFILE_FUNCTIONS(AVI_DECLARE_EXPORT)
#undef AVI_DECLARE_EXPORT
AVI_EXPORT long long AVIStreamDecodeCount(PAVISTREAM stream);

#define AVI_CHECK_SIGNATURE(name, ret, args) static_assert(std::is_same_v<decltype(&name), name##Fn>);
AVIFILE_FUNCTIONS(AVI_CHECK_SIGNATURE)
#undef AVI_CHECK_SIGNATURE
static_assert(std::is_same_v<decltype(&AVIStreamDecodeCount), AVIStreamDecodeCountFn>);

// Counted so that unbalanced calls do no harm; there is nothing to set up.
void AVIFileInit() { ++platform::avi::InitCount(); }

void AVIFileExit() {
    int& count = platform::avi::InitCount();
    if (count > 0) --count;
}

HRESULT AVIFileOpen(PAVIFILE* file, LPCSTR fileName, UINT mode, const GUID* handler) {
    try {
        return platform::avi::OpenFile(file, fileName, mode, handler);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

ULONG_ AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    if (!stream) return E_INVALIDARG;
    *stream = nullptr;
    if (!file) return E_INVALIDARG;
    const auto& contents = static_cast<FileObject*>(file)->contents();
    if (type != streamtypeVIDEO || index != 0 || !contents->layout.video) return AVIERR_NODATA;
    try {
        *stream = new StreamObject(contents);
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

ULONG_ AVIStreamRelease(PAVISTREAM stream) { return stream ? stream->Release() : 0; }

LONG AVIStreamStart(PAVISTREAM stream) { return stream ? static_cast<StreamObject*>(stream)->Start() : 0; }

LONG AVIStreamLength(PAVISTREAM stream) { return stream ? static_cast<StreamObject*>(stream)->Length() : 0; }

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted) {
    if (!stream) return nullptr;
    auto* object = static_cast<StreamObject*>(stream);
    try {
        const int bits = platform::avi::WantedBitsPerPixel(wanted, object->track());
        if (bits == 0) return nullptr;
        std::unique_ptr<platform::avi::FrameDecoder> decoder = object->TakeDecoder(bits);
        if (!decoder) return nullptr;
        return new GetFrameObject(object, std::move(decoder));
    } catch (...) {
        return nullptr;
    }
}

void* AVIStreamGetFrame(PGETFRAME getFrame, LONG position) {
    if (!getFrame) return nullptr;
    try {
        return static_cast<GetFrameObject*>(getFrame)->Frame(position);
    } catch (...) {
        return nullptr;
    }
}

HRESULT AVIStreamGetFrameClose(PGETFRAME getFrame) {
    if (!getFrame) return E_INVALIDARG;
    getFrame->Release();
    return S_OK;
}

long long AVIStreamDecodeCount(PAVISTREAM stream) {
    return stream ? static_cast<StreamObject*>(stream)->decode_count() : 0;
}
