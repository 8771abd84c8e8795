// D3DXCreateTextureFromFileExA: an image file decoded by SDL_image (which
// Debian builds on libpng and libjpeg-turbo; BMP is SDL's own reader) into
// ARGB pixels, then made into a texture as the DIB loader makes one.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/d3dx/argb_image.h"
#include "platform/d3dx9.h"
#include "platform/regular_file.h"

namespace platform::d3dx {
namespace {

// Larger than any picture of at most kMaxImageSide a side that a program
// would keep as a file.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t{256} << 20;

// One message shared by every call in the process: LoadFile and the entry point write it and
// FileLoadErrorText reads it, so each new load replaces the text of the one before.
std::string& LoadError() {
    static std::string text;
    return text;
}

// Lets unique_ptr free each SDL surface in Decode, the decoded one and its ARGB copy, on every
// return.
struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The whole file, from a regular file only; false with the reason.
bool ReadWhole(const char* path, std::vector<unsigned char>* bytes, std::string* why) {
    const OpenedFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        *why = file.why;
        return false;
    }
    // The size is checked before resize, so a huge file is refused before any memory is taken for
    // it; the descriptor is closed by hand here, as on each later path.
    if (file.size > kMaxFileBytes) {
        close(file.fd);
        *why = "the file is larger than 256 MiB";
        return false;
    }
    bytes->resize(std::size_t(file.size));
    std::size_t done = 0;
    ssize_t n = 0;
    // read may return fewer bytes than asked, so it loops; EINTR is retried, 0 means the file
    // ended early, and a negative count is an error.
    while (done < bytes->size()) {
        n = read(file.fd, bytes->data() + done, bytes->size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    // errno is saved before close, which may change it; it is used only when the last read
    // returned a negative count.
    const int error = errno;
    close(file.fd);
    if (done != bytes->size()) {
        *why = n < 0 ? std::strerror(error) : "the file became shorter while it was read";
        return false;
    }
    // A zero-size file passes the loop with done and size both 0, so it is refused here.
    if (bytes->empty()) {
        *why = "the file is empty";
        return false;
    }
    return true;
}

// The picture as 0xAARRGGBB rows, top to bottom; false with the reason.
bool Decode(const std::vector<unsigned char>& bytes, ArgbImage* image, std::string* why) {
    // The int cast holds because kMaxFileBytes (256 MiB) fits in an int; passing 1 to IMG_Load_RW
    // makes it close the source whether or not decoding works.
    SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    const Surface loaded(source ? IMG_Load_RW(source, 1) : nullptr);
    if (!loaded) {
        *why = std::string("not a picture that can be read (") + IMG_GetError() + ")";
        return false;
    }
    // The side limit is checked before converting, so a too-large picture is refused before a
    // second, 32-bit copy is made.
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > int(kMaxImageSide) || loaded->h > int(kMaxImageSide)) {
        *why = "the picture is " + std::to_string(loaded->w) + " x " + std::to_string(loaded->h) +
               " pixels; at most " + std::to_string(kMaxImageSide) + " a side are read";
        return false;
    }
    // SDL's ARGB8888 is a 32-bit value 0xAARRGGBB in the machine's order,
    // as ArgbImage keeps it; a picture without alpha comes out opaque.
    const Surface argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb || SDL_LockSurface(argb.get()) != 0) {
        *why = std::string("the picture cannot be converted (") + SDL_GetError() + ")";
        return false;
    }
    image->width = UINT(argb->w);
    image->height = UINT(argb->h);
    image->pixels.resize(std::size_t{image->width} * image->height);
    // Rows are copied one at a time because SDL's pitch can exceed width times 4; for width 3, 12
    // bytes are taken from the start of each pitch-spaced row.
    for (UINT y = 0; y < image->height; ++y)
        std::memcpy(&image->pixels[std::size_t{y} * image->width],
                    static_cast<const unsigned char*>(argb->pixels) + std::ptrdiff_t{argb->pitch} * y,
                    std::size_t{image->width} * 4);
    SDL_UnlockSurface(argb.get());
    return true;
}

HRESULT LoadFile(IDirect3DDevice9* device, const char* path, UINT width, UINT height, UINT mipLevels, DWORD usage,
                 D3DFORMAT format, D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                 IDirect3DTexture9** texture) {
    std::vector<unsigned char> bytes;
    ArgbImage picture;
    std::string why;
    if (!ReadWhole(path, &bytes, &why) || !Decode(bytes, &picture, &why)) {
        LoadError() = std::string("cannot load '") + path + "': " + why;
        return D3DXERR_INVALIDDATA;
    }
    // Frees the encoded file before the device makes the texture, so both are not held at once.
    bytes = {};
    // A8R8G8B8 is the format used when the caller gives none; the DIB loader instead picks
    // X8R8G8B8 when there is no colour key.
    const HRESULT result = CreateTextureFromImage(device, picture, width, height, mipLevels, usage, format,
                                                  D3DFMT_A8R8G8B8, pool, filter, mipFilter, colorKey, texture);
    if (FAILED(result)) {
        // snprintf cuts the text to the 96-byte buffer rather than writing past it.
        char text[96];
        std::snprintf(text, sizeof text, "the device refused a texture of %u x %u pixels (error 0x%08X)",
                      picture.width, picture.height, unsigned(result));
        LoadError() = std::string("cannot load '") + path + "': " + text;
    }
    return result;
}

}  // namespace

// The pointer belongs to the shared string and changes when the next load writes a new message.
const char* FileLoadErrorText() { return LoadError().c_str(); }

}  // namespace platform::d3dx

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* device, LPCSTR srcFile, UINT width, UINT height,
                                     UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                     DWORD mipFilter, D3DCOLOR colorKey, void* srcInfo, void* palette,
                                     IDirect3DTexture9** texture) {
    using platform::d3dx::LoadError;
    // Cleared first so that a success leaves the text empty.
    LoadError().clear();
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !srcFile || srcInfo || palette) {
        LoadError() = "no device or no file name";
        return D3DERR_INVALIDCALL;
    }
    // bad_alloc from the file buffer, the pixel copy or the message strings becomes E_OUTOFMEMORY
    // instead of leaving this C-style entry point.
    try {
        return platform::d3dx::LoadFile(device, srcFile, width, height, mipLevels, usage, format, pool, filter,
                                        mipFilter, colorKey, texture);
    } catch (const std::bad_alloc&) {
        LoadError() = std::string("cannot load '") + srcFile + "': out of memory";
        return E_OUTOFMEMORY;
    }
}
