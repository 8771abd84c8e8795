// The runtime window library over SDL2.
#include "platform/window/sdl_window.h"

#include <SDL2/SDL_syswm.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/cp1252.h"
#include "platform/window.h"
#include "platform/window/display_lost.h"
#include "platform/window/end_signals.h"
#include "platform/window/wayland_display.h"
#include "platform/window/x11_display.h"

struct PlatformWindow {
    SDL_Window* sdl = nullptr;
};

namespace platform::window {
namespace {

struct SdlWindowDeleter {
    void operator()(PlatformWindow* w) const {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        delete w;
    }
};
using WindowPtr = std::unique_ptr<PlatformWindow, SdlWindowDeleter>;

// The library's own state: the windows it opened, events it holds back for
// the next poll, and the reason of the last failure.
struct Library {
    bool videoUp = false;
    bool alphaAsked = false;  // GL windows are asked for an alpha channel
    std::vector<WindowPtr> windows;
    std::deque<int> pending;
    std::string error;
    std::string failure;  // the window is gone (the X and Wayland sides keep their own)
    wayland::CompositorCheck wayland;  // what was found where SDL looks for a compositor
};

// Never destroyed: an exit() from inside a library (Xlib's, on a broken
// connection it does not hand to us) must not tear windows down on a dead
// display; ShutdownWindows does that on a normal end.
Library& Lib() {
    static Library& library = *new Library;
    return library;
}

// Window messages that PollWindowEvent reports for SDL events. Numbers are
// the classic message numbers so that callers comparing with WM_CLOSE work.
constexpr int kWmActivate = 0x0006;
constexpr int kWmKeyDown = 0x0100;
constexpr int kWmKeyUp = 0x0101;
constexpr int kWmChar = 0x0102;
constexpr int kWmLButtonDown = 0x0201;
constexpr int kWmLButtonUp = 0x0202;
constexpr int kWmMouseWheel = 0x020A;
constexpr int kWmApp = 0x8000;

int MessageOf(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // The last window's close arrives as SDL_QUIT: a close request.
            // SDL's Wayland driver sends it too when the connection broke;
            // DisplayFailureText() then says so.
            return WM_CLOSE;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return WM_CLOSE;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST: return kWmActivate;
                default: return kWmApp | SDL_WINDOWEVENT;
            }
        case SDL_KEYDOWN: return kWmKeyDown;
        case SDL_KEYUP: return kWmKeyUp;
        case SDL_TEXTINPUT: return kWmChar;
        case SDL_MOUSEBUTTONDOWN: return kWmLButtonDown;
        case SDL_MOUSEBUTTONUP: return kWmLButtonUp;
        case SDL_MOUSEWHEEL: return kWmMouseWheel;
        default: return kWmApp | int(event.type & 0x7FFF);
    }
}

// Events that come in streams and that nothing reads: the mouse and the
// joystick devices read state, and the GL device reads the window's size
// when it presents. Dropped by the poll, they never stand between the loop
// and a close request (a system that merges motion into one message and
// delivers moves, sizes and paints outside its queue has no such backlog).
bool IsStreamEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_FINGERMOTION:
        case SDL_JOYAXISMOTION:
        case SDL_JOYBALLMOTION:
        case SDL_JOYHATMOTION:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERTOUCHPADMOTION:
        case SDL_CONTROLLERSENSORUPDATE:
        case SDL_SENSORUPDATE: return true;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MOVED:
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_EXPOSED: return true;
                default: return false;
            }
        default: return false;
    }
}

// SDL's drivers that open windows nobody sees. SDL falls back to them when
// it finds no display; the program then ran forever, invisible. Only a user
// who names one of them in SDL_VIDEODRIVER gets it.
bool ShowsNothing(const char* driver) {
    for (const char* invisible : {"offscreen", "dummy", "evdev"})
        if (driver && SDL_strcasecmp(driver, invisible) == 0) return true;
    return false;
}

bool DriverNamedByUser() {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    return named && *named;
}

bool DriverNamed(const char* driver) {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    return named && SDL_strcasestr(named, driver) != nullptr;
}

// Which displays were looked for, for the reason of a failure.
std::string DisplayLookedFor() {
    const auto& wayland = Lib().wayland;
    const char* waylandName = SDL_getenv("WAYLAND_DISPLAY");
    std::string compositor;
    if (!wayland.problem.empty())
        compositor = "the one at \"" + wayland::DisplayName() + "\" " + wayland.problem;
    else if (waylandName == nullptr || *waylandName == '\0')
        compositor = "WAYLAND_DISPLAY is not set";
    else if (wayland.found)
        compositor = std::string("SDL could not use the one at WAYLAND_DISPLAY \"") + waylandName + "\"";
    else if (const char* runtime = SDL_getenv("XDG_RUNTIME_DIR"); *waylandName != '/' && (!runtime || !*runtime))
        compositor = std::string("WAYLAND_DISPLAY is \"") + waylandName + "\", but XDG_RUNTIME_DIR is not set";
    else
        compositor = std::string("none answers at WAYLAND_DISPLAY \"") + waylandName + "\"";
    const char* display = SDL_getenv("DISPLAY");
    const std::string server = display == nullptr || *display == '\0'
                                   ? std::string("DISPLAY is not set")
                                   : std::string("cannot connect to the X server on DISPLAY \"") + display + "\"";
    return "; looked for a Wayland compositor (" + compositor + ") and an X server (" + server + ")";
}

// SDL crashes in its Wayland start-up on a compositor it cannot use: such a
// compositor is checked first and kept from SDL, which then has the X
// server or nothing. False (with the library's error set) when the user
// named the Wayland driver and its compositor is one of those.
bool KeepSdlFromAnUnusableCompositor() {
    Library& lib = Lib();
    if (DriverNamedByUser() && !DriverNamed("wayland")) return true;
    lib.wayland = wayland::CheckCompositor();
    if (lib.wayland.problem.empty()) return true;
    if (DriverNamedByUser()) {
        lib.error = "cannot open a display: the Wayland compositor \"" + wayland::DisplayName() + "\" " +
                    lib.wayland.problem;
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    return true;
}

struct X11Window {
    Display* display;
    x11::WindowId window;
};

std::optional<X11Window> X11WindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

wl_display* WaylandDisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND)
        return nullptr;
    return info.info.wl.display;
}

void SetTitle(SDL_Window* window, const char* cp1252) {
    const std::string utf8 = platform::Cp1252ToUtf8(cp1252 ? cp1252 : "");
    SDL_SetWindowTitle(window, utf8.c_str());
    if (auto x11 = X11WindowOf(window)) x11::SetLegacyTitle(x11->display, x11->window, utf8);
}

// Where the outer corner goes for an outer size centred on the screen; an
// outer size larger than the screen counts as the screen's.
int CentredCorner(int screen, int outer) { return std::max(0, (screen - std::min(outer, screen)) / 2); }

bool HasFrame(const x11::Frame& f) { return f.left || f.right || f.top || f.bottom; }

// Shows a hidden window so that its outer window, frame included, is
// centred. The frame's size comes from the window manager before the window
// is shown where it tells it, else after; without a window manager there is
// no frame and the window stays where it was made, its client area centred.
void ShowCentred(SDL_Window* window, int width, int height) {
    const auto x11 = X11WindowOf(window);
    int screenW = 0, screenH = 0;
    const bool placeable = x11 && GetScreenSize(&screenW, &screenH);
    auto centre = [&](const x11::Frame& f) {
        x11::MoveOuterCorner(x11->display, x11->window, CentredCorner(screenW, width + f.left + f.right),
                             CentredCorner(screenH, height + f.top + f.bottom));
    };
    std::optional<x11::Frame> frame;
    if (placeable) frame = x11::RequestFrameExtents(x11->display, x11->window, std::chrono::milliseconds(250));
    if (frame && HasFrame(*frame)) centre(*frame);
    SDL_ShowWindow(window);
    if (placeable && !frame) {
        if (const auto shown = x11::FrameExtents(x11->display, x11->window); shown && HasFrame(*shown)) centre(*shown);
    }
}

}  // namespace

bool EnsureVideo() {
    Library& lib = Lib();
    if (lib.videoUp) return true;
    CatchEndSignals();
    if (!KeepSdlFromAnUnusableCompositor()) return false;
    // Until the first poll (display_lost.h); a compositor that answered is
    // guarded too.
    const bool compositor = lib.wayland.found && lib.wayland.problem.empty();
    const std::string compositorName = wayland::DisplayName();
    BeginStartUp(compositor ? lib.wayland.socket.c_str() : nullptr, compositorName.c_str());
    x11::CatchConnectionLoss();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        lib.error = std::string("cannot open a display (") + SDL_GetError() + ")" + DisplayLookedFor();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::string_view(driver) == "wayland") wayland::WatchStartUp(lib.wayland.socket);
    if (ShowsNothing(driver) && !DriverNamedByUser()) {
        lib.error = std::string("no display to show a window on (SDL found only its ") + driver +
                    " driver, which shows nothing)" + DisplayLookedFor();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The offscreen driver's windows are only ever read back. With alpha,
    // Mesa's rasteriser keeps their pixels as B, G, R, A, which a read in that
    // order copies as they are; without, every read converts each pixel. The
    // GL device holds alpha the back buffer format lacks at 1.
    lib.alphaAsked = driver != nullptr && SDL_strcasecmp(driver, "offscreen") == 0;
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, lib.alphaAsked ? 8 : 0);
    // Nothing reads motion events (the mouse device reads the pointer's
    // state): not queued, they cannot fill the queue and push out a close
    // request.
    SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    SDL_EventState(SDL_FINGERMOTION, SDL_IGNORE);
    lib.videoUp = true;
    return true;
}

SDL_Window* SdlWindowOf(HWND window) { return window ? window->sdl : nullptr; }

}  // namespace platform::window

using platform::window::Lib;
namespace x11 = platform::window::x11;

HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title) {
    if (!platform::window::EnsureVideo()) return nullptr;
    if (width <= 0 || height <= 0) {
        Lib().error = "window size must be positive";
        return nullptr;
    }
    // A centred window is shown once it is in place.
    Uint32 flags = SDL_WINDOW_OPENGL | (centred ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (centred) {
        // Made with its client area centred; ShowCentred then centres the
        // outer window once the frame's size is known.
        int screenW = 0, screenH = 0;
        if (GetScreenSize(&screenW, &screenH)) {
            x = platform::window::CentredCorner(screenW, width);
            y = platform::window::CentredCorner(screenH, height);
        } else {
            x = y = int(SDL_WINDOWPOS_CENTERED);
        }
    }
    const std::string utf8 = platform::Cp1252ToUtf8(title ? title : "");
    SDL_Window* sdl = SDL_CreateWindow(utf8.c_str(), x, y, width, height, flags);
    if (sdl == nullptr && Lib().alphaAsked) {
        // Alpha is only asked for to make reading back cheaper: a driver
        // without such a configuration gets windows without it.
        Lib().alphaAsked = false;
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        sdl = SDL_CreateWindow(utf8.c_str(), x, y, width, height, flags);
    }
    if (sdl == nullptr) {
        Lib().error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (auto x11 = platform::window::X11WindowOf(sdl)) {
        x11::WatchConnection(x11->display);
        x11::IgnorePointerMotion(x11->display, x11->window);
        x11::SetLegacyTitle(x11->display, x11->window, utf8);
    }
    platform::window::wayland::WatchConnection(platform::window::WaylandDisplayOf(sdl));
    if (centred) platform::window::ShowCentred(sdl, width, height);
    SDL_SetCursor(SDL_GetDefaultCursor());
    auto& windows = Lib().windows;
    windows.emplace_back(new PlatformWindow{sdl});
    return windows.back().get();
}

void SetWindowTopmost(HWND window, int x, int y, int width, int height) {
    if (window == nullptr || window->sdl == nullptr) return;
    SDL_SetWindowPosition(window->sdl, x, y);
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowAlwaysOnTop(window->sdl, SDL_TRUE);
    SDL_ShowWindow(window->sdl);
}

void SetApplicationId(const char* id) {
    // SDL reads these when its video starts; the Wayland one falls back to
    // the X11 one. What the user set stays, for both.
    if (id == nullptr || *id == '\0') return;
    if (getenv("SDL_VIDEO_X11_WMCLASS") == nullptr) {
        if (getenv("SDL_VIDEO_WAYLAND_WMCLASS") == nullptr) setenv("SDL_VIDEO_WAYLAND_WMCLASS", id, 0);
        setenv("SDL_VIDEO_X11_WMCLASS", id, 0);
    }
}

void SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb) {
    if (window == nullptr || window->sdl == nullptr || argb == nullptr || width <= 0 || height <= 0) return;
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(argb), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window->sdl, icon);
    SDL_FreeSurface(icon);
}

bool ShowErrorMessageBox(const char* utf8Title, const char* utf8Text) {
    // Only on the display the windows were opened on, and only while it
    // works: without one SDL would try every kind of message box it knows.
    const char* driver = Lib().videoUp ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver == nullptr || (SDL_strcmp(driver, "x11") != 0 && SDL_strcmp(driver, "wayland") != 0)) return false;
    if (*DisplayFailureText() != '\0') return false;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, utf8Title, utf8Text, nullptr) == 0;
}

void SetWindowTextA(HWND window, LPCSTR title) {
    if (window == nullptr || window->sdl == nullptr) return;
    platform::window::SetTitle(window->sdl, title);
}

void DestroyWindow(HWND window) {
    // The handle stays a valid, closed window until the library ends, so a
    // caller that keeps it (to remember that a window was opened) holds no
    // dangling pointer.
    if (window == nullptr || window->sdl == nullptr) return;
    SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
}

void GetClientSize(HWND window, int* width, int* height) {
    int w = 0, h = 0;
    if (window && window->sdl) SDL_GetWindowSize(window->sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

bool GetScreenSize(int* width, int* height) {
    if (!platform::window::EnsureVideo()) return false;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) {
        Lib().error = std::string("cannot read the screen size: ") + SDL_GetError();
        return false;
    }
    if (width) *width = bounds.w;
    if (height) *height = bounds.h;
    return true;
}

int PollWindowEvent() {
    platform::window::EndStartUp();
    auto& lib = Lib();
    if (!lib.pending.empty()) {
        const int event = lib.pending.front();
        lib.pending.pop_front();
        return event;
    }
    // Asked to end by a signal, or the display can no longer be used: a
    // close request, ahead of anything queued.
    if (platform::window::EndSignal() != 0 || *DisplayFailureText() != '\0') return WM_CLOSE;
    if (!lib.videoUp) return 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        if (!platform::window::IsStreamEvent(event)) return platform::window::MessageOf(event);
    return 0;
}

const char* WindowErrorText() { return Lib().error.c_str(); }

const char* DisplayFailureText() {
    if (!x11::Failure().empty()) return x11::Failure().c_str();
    if (const auto& wayland = platform::window::wayland::Failure(); !wayland.empty()) return wayland.c_str();
    return Lib().failure.c_str();
}

bool WindowStillExists(HWND window) {
    bool exists = window != nullptr && window->sdl != nullptr;
    if (exists)
        if (auto x11 = platform::window::X11WindowOf(window->sdl)) exists = x11::WindowExists(x11->display, x11->window);
    if (!exists && Lib().failure.empty()) Lib().failure = "the window is gone (closed, or destroyed by another program)";
    return exists;
}

void ShutdownWindows() {
    auto& lib = Lib();
    platform::window::ReleaseEndSignals();
    // After a display failure the windows and the connection are left to
    // the end of the process: SDL would wait for the server's word on a
    // window that is gone, or meet Xlib's exit on its other connection.
    if (*DisplayFailureText() != '\0') {
        for (auto& window : lib.windows) (void)window.release();
        lib.windows.clear();
        lib.failure.clear();
        return;
    }
    lib.windows.clear();
    lib.pending.clear();
    if (lib.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    lib.videoUp = false;
    SDL_Quit();
}
