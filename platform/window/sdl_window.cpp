// The runtime window library over SDL2.
#include "platform/window/sdl_window.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/system/cp1252.h"
#include "platform/window.h"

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
    std::vector<WindowPtr> windows;
    std::deque<int> pending;
    std::string error;
};

Library& Lib() {
    static Library library;
    return library;
}

// Window messages that PollWindowEvent reports for SDL events. Numbers are
// the classic message numbers so that callers comparing with WM_CLOSE work.
constexpr int kWmSize = 0x0005;
constexpr int kWmActivate = 0x0006;
constexpr int kWmPaint = 0x000F;
constexpr int kWmKeyDown = 0x0100;
constexpr int kWmKeyUp = 0x0101;
constexpr int kWmChar = 0x0102;
constexpr int kWmMouseMove = 0x0200;
constexpr int kWmLButtonDown = 0x0201;
constexpr int kWmLButtonUp = 0x0202;
constexpr int kWmMouseWheel = 0x020A;
constexpr int kWmApp = 0x8000;

int MessageOf(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // SIGINT/SIGTERM and the last window's close arrive as SDL_QUIT:
            // treat them as a close request so the program ends in order.
            return WM_CLOSE;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: return WM_CLOSE;
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: return kWmSize;
                case SDL_WINDOWEVENT_EXPOSED: return kWmPaint;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_FOCUS_LOST: return kWmActivate;
                default: return kWmApp | SDL_WINDOWEVENT;
            }
        case SDL_KEYDOWN: return kWmKeyDown;
        case SDL_KEYUP: return kWmKeyUp;
        case SDL_TEXTINPUT: return kWmChar;
        case SDL_MOUSEMOTION: return kWmMouseMove;
        case SDL_MOUSEBUTTONDOWN: return kWmLButtonDown;
        case SDL_MOUSEBUTTONUP: return kWmLButtonUp;
        case SDL_MOUSEWHEEL: return kWmMouseWheel;
        default: return kWmApp | int(event.type & 0x7FFF);
    }
}

}  // namespace

bool EnsureVideo() {
    Library& lib = Lib();
    if (lib.videoUp) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        const char* display = SDL_getenv("DISPLAY");
        lib.error = std::string("cannot open a display (") + SDL_GetError() + ")";
        if (display == nullptr || *display == '\0') lib.error += "; DISPLAY is not set";
        return false;
    }
    lib.videoUp = true;
    return true;
}

SDL_Window* SdlWindowOf(HWND window) { return window ? window->sdl : nullptr; }

}  // namespace platform::window

using platform::window::Lib;

HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title) {
    if (!platform::window::EnsureVideo()) return nullptr;
    if (width <= 0 || height <= 0) {
        Lib().error = "window size must be positive";
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    if (style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
    if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
    if (centred) {
        // Without the frame's size known before the window exists, centre
        // the client area; a window larger than the screen starts at 0.
        int screenW = 0, screenH = 0;
        if (GetScreenSize(&screenW, &screenH)) {
            x = std::max(0, (screenW - width) / 2);
            y = std::max(0, (screenH - height) / 2);
        } else {
            x = y = int(SDL_WINDOWPOS_CENTERED);
        }
    }
    const std::string utf8 = platform::Cp1252ToUtf8(title ? title : "");
    SDL_Window* sdl = SDL_CreateWindow(utf8.c_str(), x, y, width, height, flags);
    if (sdl == nullptr) {
        Lib().error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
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

void SetWindowTextA(HWND window, LPCSTR title) {
    if (window == nullptr || window->sdl == nullptr) return;
    SDL_SetWindowTitle(window->sdl, platform::Cp1252ToUtf8(title ? title : "").c_str());
}

void CloseWindow(HWND window) {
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
    auto& lib = Lib();
    if (!lib.pending.empty()) {
        const int event = lib.pending.front();
        lib.pending.pop_front();
        return event;
    }
    if (!lib.videoUp) return 0;
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return 0;
    return platform::window::MessageOf(event);
}

const char* WindowErrorText() { return Lib().error.c_str(); }

void ShutdownWindows() {
    auto& lib = Lib();
    lib.windows.clear();
    lib.pending.clear();
    if (lib.videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    lib.videoUp = false;
    SDL_Quit();
}
