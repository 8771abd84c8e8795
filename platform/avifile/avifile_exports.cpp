// The exported AVIFile functions of avifil32.so and the reference-counted
// objects behind them.
//
// A file object holds the file open (its own descriptor, read with
// positioned reads: the name stays free to be removed or replaced) and its
// layout; each stream and decompressor shares both, and the descriptor is
// closed with the last of them. Only regular files are opened, and files
// beyond the limits of avi_limits.h are refused. A decompressor (IGetFrame)
// owns a FrameDecoder; when it is closed, the decoder is parked in its
// stream and handed to the stream's next decompressor, so a caller that
// opens and closes a decompressor around every frame still gets the cached,
// one-step-per-frame decoding.
//
// Only reading is supported: write modes and explicit handlers are refused.
// Every refusal, and every frame AVIStreamGetFrame cannot give, leaves its
// reason for AVIFileErrorText. Nothing throws out of these functions.
#include "platform/avifile/avi_limits.h"
#include "platform/avifile/avifile_debug.h"
#include "platform/avifile/frame_decoder.h"
#include "platform/avifile/riff_reader.h"
#include "platform/ref_counted.h"
#include "platform/regular_file.h"
#include "platform/vfw.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#define AVI_EXPORT extern "C" __attribute__((visibility("default")))

namespace platform::avi {
namespace {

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

    std::unique_ptr<FrameDecoder> TakeDecoder(int bits_per_pixel, std::string* why) {
        if (parked_ && parked_->bits_per_pixel() == bits_per_pixel) return std::move(parked_);
        return FrameDecoder::Create(contents_, bits_per_pixel, &decode_count_, why);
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

    // The frame, or null with the reason left for AVIFileErrorText.
    void* Frame(LONG position);

private:
    StreamObject* stream_;
    std::unique_ptr<FrameDecoder> decoder_;
};

// The reason for the calling thread's last refusal (AVIFileErrorText).
std::string& ErrorText() {
    thread_local std::string text;
    return text;
}

HRESULT Refuse(HRESULT result, std::string why) {
    ErrorText() = std::move(why);
    return result;
}

HRESULT OpenFile(PAVIFILE* file, LPCSTR name, UINT mode, const GUID* handler) {
    if (!file) return Refuse(E_INVALIDARG, "no place for the file was given");
    *file = nullptr;
    if (!name) return Refuse(E_INVALIDARG, "no file name was given");
    if (handler || (mode & kWriteModes))
        return Refuse(E_INVALIDARG, "only reading with the module's own reader is supported");

    const OpenedFile opened = OpenRegularFile(name);
    if (opened.fd < 0) return Refuse(AVIERR_FILEOPEN, opened.why);
    std::unique_ptr<FileBytes> source(new (std::nothrow) FileBytes(opened.fd, opened.size));
    if (!source) {
        close(opened.fd);
        return Refuse(E_OUTOFMEMORY, "out of memory");
    }
    auto contents = std::make_shared<AviContents>();
    contents->source = std::move(source);
    std::optional<AviLayout> layout = ReadAviLayout(*contents->source);
    if (!layout) return Refuse(AVIERR_BADFORMAT, "not a RIFF AVI file");
    if (std::string why = LimitExceeded(*layout); !why.empty()) return Refuse(AVIERR_UNSUPPORTED, why);
    contents->layout = std::move(*layout);
    *file = new FileObject(std::move(contents));
    ErrorText().clear();
    return S_OK;
}

// The format a decompressor delivers: for the best display format 32-bit,
// the display's own pixel size (a texture of X8R8G8B8 takes its rows as they
// are, where 24-bit rows would be widened pixel by pixel); 24-bit for no
// format (the default); else the 24- or 32-bit bottom-up BI_RGB of the
// stream's size that the caller asks for. 0: not one we can deliver.
int WantedBitsPerPixel(const BITMAPINFOHEADER* wanted, const VideoTrack& track) {
    if (reinterpret_cast<std::uintptr_t>(wanted) == AVIGETFRAMEF_BESTDISPLAYFMT) return 32;
    if (!wanted) return 24;
    if (wanted->biCompression != BI_RGB || wanted->biHeight < 0) return 0;
    if (wanted->biWidth != 0 && wanted->biWidth != track.format.biWidth) return 0;
    if (wanted->biHeight != 0 && std::int64_t(wanted->biHeight) != std::abs(std::int64_t(track.format.biHeight)))
        return 0;
    return (wanted->biBitCount == 24 || wanted->biBitCount == 32) ? wanted->biBitCount : 0;
}

std::string NoFrameText(FrameDecoder::Failure failure, LONG position, const StreamObject& stream) {
    const std::string frame = "frame " + std::to_string(position);
    switch (failure) {
        case FrameDecoder::Failure::no_frames: return "the video stream has no frames";
        case FrameDecoder::Failure::outside:
            return frame + " is outside the stream (frames " + std::to_string(stream.Start()) + " to " +
                   std::to_string(std::int64_t(stream.Start()) + stream.Length() - 1) + ")";
        case FrameDecoder::Failure::none_in_reach:
            return frame + " cannot be decoded: no picture in the " + std::to_string(kMaxChunksWithoutPicture) +
                   " chunks before it";
        case FrameDecoder::Failure::none_from_start:
            return "the stream gives no picture in its first " + std::to_string(kMaxChunksWithoutPicture) +
                   " chunks";
        case FrameDecoder::Failure::none:
        case FrameDecoder::Failure::undecodable: break;
    }
    return frame + " cannot be decoded";
}

void* GetFrameObject::Frame(LONG position) {
    const std::int64_t index = std::int64_t(position) - stream_->Start();
    const BITMAPINFOHEADER* dib = decoder_->Frame(index);
    if (dib)
        ErrorText().clear();
    else
        ErrorText() = NoFrameText(decoder_->failure(), position, *stream_);
    return const_cast<BITMAPINFOHEADER*>(dib);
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
AVI_EXPORT const char* AVIFileErrorText();

#define AVI_CHECK_SIGNATURE(name, ret, args) static_assert(std::is_same_v<decltype(&name), name##Fn>);
AVIFILE_FUNCTIONS(AVI_CHECK_SIGNATURE)
#undef AVI_CHECK_SIGNATURE
static_assert(std::is_same_v<decltype(&AVIStreamDecodeCount), AVIStreamDecodeCountFn>);
static_assert(std::is_same_v<decltype(&AVIFileErrorText), AVIFileErrorTextFn>);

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
        return platform::avi::Refuse(E_OUTOFMEMORY, "out of memory");
    } catch (...) {
        return platform::avi::Refuse(E_FAIL, "the file cannot be read");
    }
}

ULONG_ AVIFileRelease(PAVIFILE file) { return file ? file->Release() : 0; }

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG index) {
    using platform::avi::Refuse;
    if (!stream) return Refuse(E_INVALIDARG, "no place for the stream was given");
    *stream = nullptr;
    if (!file) return Refuse(E_INVALIDARG, "no file was given");
    const auto& contents = static_cast<FileObject*>(file)->contents();
    if (type != streamtypeVIDEO || index != 0) return Refuse(AVIERR_NODATA, "only the first video stream is read");
    if (!contents->layout.video) return Refuse(AVIERR_NODATA, "the file has no video stream");
    try {
        *stream = new StreamObject(contents);
        platform::avi::ErrorText().clear();
        return S_OK;
    } catch (...) {
        return Refuse(E_OUTOFMEMORY, "out of memory");
    }
}

ULONG_ AVIStreamRelease(PAVISTREAM stream) { return stream ? stream->Release() : 0; }

LONG AVIStreamStart(PAVISTREAM stream) { return stream ? static_cast<StreamObject*>(stream)->Start() : 0; }

LONG AVIStreamLength(PAVISTREAM stream) { return stream ? static_cast<StreamObject*>(stream)->Length() : 0; }

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted) {
    using platform::avi::Refuse;
    if (!stream) {
        Refuse(E_INVALIDARG, "no stream was given");
        return nullptr;
    }
    auto* object = static_cast<StreamObject*>(stream);
    try {
        const int bits = platform::avi::WantedBitsPerPixel(wanted, object->track());
        if (bits == 0) {
            Refuse(E_INVALIDARG, "frames are delivered as 24- or 32-bit bottom-up BI_RGB of the stream's size only");
            return nullptr;
        }
        std::string why;
        std::unique_ptr<platform::avi::FrameDecoder> decoder = object->TakeDecoder(bits, &why);
        if (!decoder) {
            Refuse(E_FAIL, why);
            return nullptr;
        }
        PGETFRAME made = new GetFrameObject(object, std::move(decoder));
        platform::avi::ErrorText().clear();
        return made;
    } catch (...) {
        Refuse(E_OUTOFMEMORY, "out of memory");
        return nullptr;
    }
}

void* AVIStreamGetFrame(PGETFRAME getFrame, LONG position) {
    if (!getFrame) {
        platform::avi::Refuse(E_INVALIDARG, "no decompressor was given");
        return nullptr;
    }
    try {
        return static_cast<GetFrameObject*>(getFrame)->Frame(position);
    } catch (...) {
        platform::avi::Refuse(E_OUTOFMEMORY, "out of memory");
        return nullptr;
    }
}

HRESULT AVIStreamGetFrameClose(PGETFRAME getFrame) {
    if (!getFrame) return E_INVALIDARG;
    getFrame->Release();
    return S_OK;
}

const char* AVIFileErrorText() { return platform::avi::ErrorText().c_str(); }

long long AVIStreamDecodeCount(PAVISTREAM stream) {
    return stream ? static_cast<StreamObject*>(stream)->decode_count() : 0;
}
