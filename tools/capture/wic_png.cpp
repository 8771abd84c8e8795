/*
 * Writes an RGB picture as a PNG through the Windows Imaging Component. The pixels are reordered
 * to BGR, then a factory, file stream, PNG encoder and one frame are made in turn, each HRESULT
 * checked and the first failing step named in *error. ComRef releases every interface on return,
 * whichever step failed, in reverse order of declaration.
 */
#include "tools/capture/wic_png.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>

namespace capture {
namespace {

// Releases a COM interface when it goes out of scope.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef() {
        if (p_) p_->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    // Gives the raw pointer's address so creation calls can fill it; each use here is on an empty
    // ComRef, so nothing held is overwritten.
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

std::wstring Wide(const std::string& utf8) {
    // With length -1 the count includes the terminating null, which resize drops; a failed
    // conversion gives an empty string.
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(count > 0 ? std::size_t(count) : 1, L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), count);
    wide.resize(wide.size() - 1);
    return wide;
}

bool Failed(HRESULT result, const char* step, std::string* error) {
    if (SUCCEEDED(result)) return false;
    char text[96];
    // The HRESULT is shown as eight hex digits, as in 0x80070005.
    std::snprintf(text, sizeof text, "%s failed (0x%08lX)", step, static_cast<unsigned long>(result));
    *error = text;
    return true;
}

}  // namespace

bool WritePngWic(const std::string& path, const std::vector<std::uint8_t>& rgb, int width, int height,
                 std::string* error) {
    // WIC's 24-bit format is blue first.
    std::vector<std::uint8_t> bgr(rgb.size());
    // Stops at the last whole pixel, so a trailing partial pixel stays zero.
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        bgr[i] = rgb[i + 2];
        bgr[i + 1] = rgb[i + 1];
        bgr[i + 2] = rgb[i];
    }
    ComRef<IWICImagingFactory> factory;
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IPropertyBag2> options;
    if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory)),
               "creating the imaging factory", error))
        return false;
    if (Failed(factory->CreateStream(&stream), "creating a stream", error)) return false;
    if (Failed(stream->InitializeFromFilename(Wide(path).c_str(), GENERIC_WRITE), "opening the file", error))
        return false;
    if (Failed(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder), "creating the PNG encoder", error))
        return false;
    if (Failed(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "starting the PNG encoder", error))
        return false;
    if (Failed(encoder->CreateNewFrame(&frame, &options), "adding the picture", error)) return false;
    if (Failed(frame->Initialize(options.get()), "starting the picture", error)) return false;
    if (Failed(frame->SetSize(UINT(width), UINT(height)), "setting the size", error)) return false;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (Failed(frame->SetPixelFormat(&format), "setting the pixel format", error)) return false;
    // SetPixelFormat may answer with the nearest format it supports; any other would misread the
    // BGR buffer.
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        *error = "the PNG encoder does not take 24-bit pictures";
        return false;
    }
    // Rows are packed at 3 bytes a pixel: 640 wide gives 1920 bytes.
    const UINT stride = UINT(width) * 3;
    if (Failed(frame->WritePixels(UINT(height), stride, UINT(bgr.size()), bgr.data()), "writing the pixels", error))
        return false;
    if (Failed(frame->Commit(), "finishing the picture", error)) return false;
    // The frame is committed before the encoder, whose commit ends the file.
    return !Failed(encoder->Commit(), "finishing the file", error);
}

}  // namespace capture
