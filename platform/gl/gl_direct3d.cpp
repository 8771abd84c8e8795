// The Direct3D object of the GL backend: display modes and capabilities from
// SDL, and devices on an SDL GL context. This file is the only one of the
// backend that speaks to SDL.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_device_impl.h"
#include "platform/gl/glx_context.h"
#include "platform/device_limits.h"
#include "platform/ref_counted.h"
#include "platform/seams.h"
#include "platform/window.h"
#include "platform/window/sdl_window.h"

namespace platform::gl {

namespace {

// ------------------------------------------------------------- GL context

class SdlGlContext final : public GlContext {
public:
    // Construction and opening are split so that a failed Open returns null and the unique_ptr
    // destroys the half-built object, whose destructor runs Close on whatever Open left.
    static std::unique_ptr<SdlGlContext> Create(SDL_Window* window, std::string* error) {
        auto context = std::unique_ptr<SdlGlContext>(new SdlGlContext(window));
        if (!context->Open(error)) return nullptr;
        return context;
    }

    // Close returns at once when no context exists, so destroying an object whose Open or Recreate
    // failed does nothing more.
    ~SdlGlContext() override { Close(); }

    bool MakeCurrent() override {
        // Returns early when this context is already current on this window, so repeated calls
        // cost two queries instead of a make-current.
        if (SDL_GL_GetCurrentContext() == context_ && SDL_GL_GetCurrentWindow() == window_) return true;
        return SDL_GL_MakeCurrent(window_, context_) == 0;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }
    void DrawableSize(int* width, int* height) override { SDL_GL_GetDrawableSize(window_, width, height); }
    void ClientSize(int* width, int* height) override { SDL_GetWindowSize(window_, width, height); }
    void SetSwapInterval(int interval) override {
        // CUBE_SWAP_INTERVAL=0 or 1 overrides what the presentation
        // parameters ask for: the benchmark measures with vsync off on the
        // device the engine makes, whose windowed default waits for vsync.
        const char* forced = std::getenv("CUBE_SWAP_INTERVAL");
        // Only the exact strings "0" and "1" override; "2", "01" or an empty value leave the
        // requested interval. For "1", '1' - '0' gives 1.
        if (forced && (std::strcmp(forced, "0") == 0 || std::strcmp(forced, "1") == 0)) interval = forced[0] - '0';
        // SDL applies the interval to the current context, so when MakeCurrent fails the interval
        // stays as it was.
        if (MakeCurrent()) SDL_GL_SetSwapInterval(interval);  // unsupported intervals are not an error
    }
    bool ReportsResets() const override { return reportsResets_; }
    bool Recreate() override {
        // The old context is always dropped first, so after a failure this object holds no
        // context, and reportsResets_ keeps the value of the last successful Open.
        Close();
        std::string error;
        if (Open(&error)) return true;
        std::fprintf(stderr, "Direct3D on OpenGL: cannot recreate the GL context: %s\n", error.c_str());
        return false;
    }

private:
    explicit SdlGlContext(SDL_Window* window) : window_(window) {}

    bool Open(std::string* error);
    void Close() {
        if (!context_) return;
        // Unbinds first when this context is current, so the thread is not left with a deleted
        // context current.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }

    SDL_Window* window_;
    SDL_GLContext context_ = nullptr;
    bool reportsResets_ = false;
};

bool SdlGlContext::Open(std::string* error) {
    // Ask for a robust context that reports GPU resets (a lost device) where
    // the driver offers one; fall back quietly to a plain context.
    struct Attempt {
        int flags;
        int resetNotification;
    };
    const Attempt attempts[] = {
        {SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG | SDL_GL_CONTEXT_RESET_ISOLATION_FLAG, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT},
        {SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG, SDL_GL_CONTEXT_RESET_LOSE_CONTEXT},
        {0, SDL_GL_CONTEXT_RESET_NO_NOTIFICATION},
    };
#ifdef NDEBUG
    // Release builds add no debug flag to any attempt; debug builds add SDL's debug context flag
    // to every attempt.
    const int debugFlag = 0;
#else
    const int debugFlag = SDL_GL_CONTEXT_DEBUG_FLAG;
#endif
    // Tries the attempts strongest robustness first. The attributes are set again on each pass
    // because SDL reads them when it creates a context. The first context made by either path ends
    // the loop, even if it later fails the version check.
    for (const Attempt& attempt : attempts) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, attempt.flags | debugFlag);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_RESET_NOTIFICATION, attempt.resetNotification);
        // The device's 16-bit depth buffer in an X11 window (glx_context.h).
        context_ = CreateGlxContextWithSixteenBitDepth(
            window_, attempt.flags | debugFlag, attempt.resetNotification == SDL_GL_CONTEXT_RESET_LOSE_CONTEXT);
        // When the GLX path gives no context, SDL makes one from the attributes set just above.
        if (!context_) context_ = SDL_GL_CreateContext(window_);
        if (context_) break;
    }
    if (!context_) {
        *error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        return false;
    }
    // Made current here so the version and strategy queries below go to this context.
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        *error = std::string("cannot make the GL context current: ") + SDL_GetError();
        Close();
        return false;
    }
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // A driver may hand back an older context than asked for: 3.2 fails here (major 3, minor 2 <
    // 3), while 4.0 passes.
    if (major < 3 || (major == 3 && minor < 3)) {
        *error = "the driver offers OpenGL " + std::to_string(major) + "." + std::to_string(minor) + ", not 3.3";
        Close();
        return false;
    }
    GLint strategy = 0;
    glGetIntegerv(GL_RESET_NOTIFICATION_STRATEGY, &strategy);
    // Drains every pending error so that a failed strategy query does not surface in later error
    // checks. strategy then stays 0, and resets count as unreported.
    while (glGetError() != GL_NO_ERROR) {
    }  // an old context may not know the query
    reportsResets_ = strategy == GL_LOSE_CONTEXT_ON_RESET;
    return true;
}

// ------------------------------------------------------------ Direct3D object

constexpr DWORD kVertexProcessingCaps = 0x3B;  // texgen, material source, directional + positional lights, local viewer
constexpr UINT kFallbackRefreshRate = 60;

D3DFORMAT FormatOf(Uint32 pixelFormat) {
    // Anything of 16 bits per pixel or fewer counts as R5G6B5 and anything deeper as X8R8G8B8, so
    // a 24-bit and a 32-bit mode both report X8R8G8B8.
    return SDL_BITSPERPIXEL(pixelFormat) <= 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

bool IsDisplayFormat(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5; }

// Lists display 0's modes whose format maps to the one asked for, skipping modes SDL fails to
// return or reports with no size. A format other than the two display formats, or no video, gives
// an empty list. A refresh rate of 0 becomes kFallbackRefreshRate.
std::vector<D3DDISPLAYMODE> ModesOf(D3DFORMAT format) {
    std::vector<D3DDISPLAYMODE> modes;
    if (!IsDisplayFormat(format) || !window::EnsureVideo()) return modes;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
        if (FormatOf(mode.format) != format) continue;
        UINT refresh = mode.refresh_rate > 0 ? static_cast<UINT>(mode.refresh_rate) : kFallbackRefreshRate;
        modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), refresh, format});
    }
    return modes;
}

class GlDirect3D final : public RefCounted<IDirect3D9> {
public:
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        // Counts by enumerating afresh, so this count and EnumAdapterModes' indices agree only
        // while SDL's mode list stays the same between the calls.
        return adapter == D3DADAPTER_DEFAULT ? static_cast<UINT>(ModesOf(format).size()) : 0;
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override {
        if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
        std::vector<D3DDISPLAYMODE> modes = ModesOf(format);
        if (mode >= modes.size()) return D3DERR_INVALIDCALL;
        *displayMode = modes[mode];
        return S_OK;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
        if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
        if (!window::EnsureVideo()) return D3DERR_NOTAVAILABLE;
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return D3DERR_NOTAVAILABLE;
        // Falls back in steps: SDL's desktop size first, then GetScreenSize when SDL reports none,
        // then 1024 by 768 when both fail.
        int width = mode.w, height = mode.h;
        // Some drivers (offscreen, some Xvfb set-ups) report no size.
        if ((width <= 0 || height <= 0) && !GetScreenSize(&width, &height)) width = height = 0;
        if (width <= 0 || height <= 0) {
            width = 1024;
            height = 768;
        }
        UINT refresh = mode.refresh_rate > 0 ? static_cast<UINT>(mode.refresh_rate) : kFallbackRefreshRate;
        *displayMode = D3DDISPLAYMODE{static_cast<UINT>(width), static_cast<UINT>(height), refresh,
                                      FormatOf(mode.format)};
        return S_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        // A windowed device may leave the back buffer format UNKNOWN. A8R8G8B8 is accepted for a
        // back buffer though IsDisplayFormat rejects it as an adapter format.
        bool backBufferOk = IsDisplayFormat(backBufferFormat) || backBufferFormat == D3DFMT_A8R8G8B8 ||
                            (windowed && backBufferFormat == D3DFMT_UNKNOWN);
        if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) || !backBufferOk) return D3DERR_NOTAVAILABLE;
        return S_OK;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        if (adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // Depth checks pass only for a D16 surface, the 16-bit depth the context asks for.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return resourceType == D3DRTYPE_SURFACE && checkFormat == D3DFMT_D16 ? S_OK : D3DERR_NOTAVAILABLE;
        // Colour checks pass only for these three formats on textures or surfaces; the adapter
        // format argument is not looked at.
        bool colour = checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8 || checkFormat == D3DFMT_A8;
        bool resource = resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE;
        return colour && resource ? S_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
        if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        *caps = D3DCAPS9{kVertexProcessingCaps, kDeviceLimits.maxActiveLights};
        return S_OK;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) override {
        if (adapter != D3DADAPTER_DEFAULT || type != D3DDEVTYPE_HAL || !params || !device) return D3DERR_INVALIDCALL;
        // The device window is used when set, else the focus window; with neither there is nothing
        // to draw into.
        HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
        if (!window) return D3DERR_INVALIDCALL;
        if (!window::EnsureVideo()) {
            std::fprintf(stderr, "Direct3D on OpenGL: no video: %s\n", WindowErrorText());
            return D3DERR_NOTAVAILABLE;
        }
        // Only handles the SDL window layer resolves are accepted; any other handle gives
        // D3DERR_INVALIDCALL.
        SDL_Window* sdlWindow = window::SdlWindowOf(window);
        if (!sdlWindow) return D3DERR_INVALIDCALL;
        std::string error;
        std::unique_ptr<SdlGlContext> context = SdlGlContext::Create(sdlWindow, &error);
        if (!context) {
            std::fprintf(stderr, "Direct3D on OpenGL: %s\n", error.c_str());
            return D3DERR_NOTAVAILABLE;
        }
        // Open left the context current on this thread, which GlDevice::Create expects.
        return GlDevice::Create(std::move(context), params, device);
    }

private:
};

}  // namespace

}  // namespace platform::gl

IDirect3D9* platform::CreateGlDirect3D(UINT sdkVersion) {
    // The top bit asks for the debug runtime; the rest must be our version.
    if ((sdkVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
    // Allocation failure gives null instead of throwing, the same result a caller sees for a
    // version mismatch.
    return new (std::nothrow) gl::GlDirect3D();
}
