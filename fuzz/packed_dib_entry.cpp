// The packed-DIB texture loader on untrusted bytes, over the recording device.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_entries.h"
#include "fuzz/result_checks.h"
#include "platform/d3dx9.h"
#include "platform/recording/recording_device.h"

namespace fuzz {
namespace {

struct LoaderCall {
    const char* name;
    UINT width, height, levels;
    D3DFORMAT format;
    DWORD filter, mipFilter;
    D3DCOLOR colorKey;
};

// The engine's own call (the picture's size, one level, 24-bit asked for),
// then scaling up and down with and without a chain, a colour key, and the
// narrower formats.
constexpr LoaderCall kCalls[] = {
    {"engine", 0, 0, 1, D3DFMT_R8G8B8, D3DX_FILTER_TRIANGLE, D3DX_DEFAULT, 0},
    {"chain", 33, 17, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_LINEAR, D3DX_FILTER_POINT, 0xFF000000u},
    {"narrow", 7, 64, 1, D3DFMT_R5G6B5, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0},
    {"alpha", D3DX_DEFAULT, D3DX_DEFAULT, 3, D3DFMT_A8, D3DX_FILTER_POINT, D3DX_FILTER_NONE, 0xFFFFFFFFu},
};

// The picture's size as its header gives it; 0 x 0 when there is no header.
void HeaderSize(Bytes bytes, UINT* width, UINT* height) {
    *width = *height = 0;
    if (bytes.size() < 12) return;
    std::int32_t w = 0, h = 0;
    std::memcpy(&w, bytes.data() + 4, 4);
    std::memcpy(&h, bytes.data() + 8, 4);
    *width = UINT(w);
    *height = UINT(std::llabs(std::int64_t(h)));
}

std::string Load(IDirect3DDevice9* device, Bytes bytes, const LoaderCall& call) {
    // Not null to begin with: the loader must clear it when it fails.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(std::uintptr_t{1});
    const HRESULT result = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), UINT(bytes.size()), call.width, call.height, call.levels, 0, call.format,
        D3DPOOL_MANAGED, call.filter, call.mipFilter, call.colorKey, nullptr, nullptr, &texture);
    const std::string where = std::string(" (") + call.name + ")";
    if (result != S_OK) return texture ? "a failed load left a texture behind" + where : std::string();
    if (!texture) return "a load succeeded without a texture" + where;

    UINT width = call.width, height = call.height;
    UINT pictureWidth = 0, pictureHeight = 0;
    HeaderSize(bytes, &pictureWidth, &pictureHeight);
    if (width == 0 || width == D3DX_DEFAULT) width = pictureWidth;
    if (height == 0 || height == D3DX_DEFAULT) height = pictureHeight;
    std::string problem = CheckTexture(texture, width, height, call.levels);
    texture->Release();
    return problem.empty() ? problem : problem + where;
}

}  // namespace

std::string FeedPackedDib(Bytes bytes) {
    auto log = std::make_shared<platform::recording::CallLog>();
    auto* device = new platform::recording::RecordingDevice(log, platform::recording::WindowedParams());
    std::string problem;
    for (const LoaderCall& call : kCalls) {
        problem = Load(device, bytes, call);
        if (!problem.empty()) break;
    }
    if (problem.empty() && device->LiveTextures() != 0)
        problem = std::to_string(device->LiveTextures()) + " textures left alive";
    device->Release();
    return problem;
}

}  // namespace fuzz
