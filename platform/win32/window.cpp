// The window library on Windows: one window class of our own, windows made
// with the ANSI calls, and the poll that handles one message at a time.
#include "platform/window.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/leftover_files.h"
#include "platform/win32/utf8.h"

// The module that holds this code (the engine's DLL, or the program with the
// engine linked in): the window class is registered for it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

constexpr const char* kClassName = "CubeEngineDisplay";
constexpr const char* kGraphicsHelper = "d3dx9_43.dll";

struct WindowLibrary {
    bool classRegistered = false;
    bool consoleWatched = false;
    std::vector<HWND> windows;   // opened here and not yet destroyed
    std::vector<HICON> icons;    // made by SetWindowIcon, freed at the end
    int pending = 0;             // event queued by the window procedure
    std::string error;           // why the last OpenWindow failed
    std::string failure;         // why the display cannot be used any more
};

WindowLibrary& Lib() {
    static WindowLibrary library;
    return library;
}

// Set by the console's handler, on its own thread.
std::atomic<int> g_consoleEnds{0};

HINSTANCE ThisModule() { return reinterpret_cast<HINSTANCE>(&__ImageBase); }

void Forget(HWND window) {
    auto& windows = Lib().windows;
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (*it == window) {
            windows.erase(it);
            return;
        }
}

LRESULT CALLBACK DisplayWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowLibrary& lib = Lib();
    switch (message) {
        case WM_CLOSE:
            // The close request becomes an event for the program; the window
            // stays open until the program ends.
            lib.pending = WM_CLOSE;
            return 0;
        case WM_DESTROY:
            // Only this thread can destroy its windows: the engine closing
            // its display, or the window library at its end.
            Forget(window);
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Ctrl+C and Ctrl+Break in the console, the console closed, logging off and
// shutting down ask the program to end, as a close request does. A second
// Ctrl+C or Ctrl+Break ends the process at once (the system's own handling).
BOOL WINAPI ConsoleEnds(DWORD event) {
    const int before = g_consoleEnds.fetch_add(1);
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (before == 0) return TRUE;
            platform::RemoveLeftoverFiles();
            return FALSE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process once this returns: give the main
            // loop the few seconds the system allows to end in order.
            Sleep(4000);
            platform::RemoveLeftoverFiles();
            return TRUE;
        default:
            return FALSE;
    }
}

bool RegisterDisplayClass(std::string* error) {
    WindowLibrary& lib = Lib();
    if (lib.classRegistered) return true;
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DisplayWindowProc;
    windowClass.hInstance = ThisModule();
    // The program's own icon (its first icon resource) where it has one.
    windowClass.hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1));
    if (windowClass.hIcon == nullptr) windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = kClassName;
    if (RegisterClassA(&windowClass) == 0) {
        *error = "the window class cannot be registered: " + platform::win32::SystemMessage(GetLastError());
        return false;
    }
    lib.classRegistered = true;
    return true;
}

// The device's helper library ships with the DirectX End-User Runtime, not
// with Windows: without it no display is opened, and the reason says what to
// install. The engine imports it only when first used, so the check comes
// before any use; the library stays loaded for the engine.
bool GraphicsHelperPresent(std::string* error) {
    static HMODULE helper = nullptr;
    if (helper == nullptr) helper = LoadLibraryA(kGraphicsHelper);
    if (helper != nullptr) return true;
    *error = std::string(kGraphicsHelper) + " (D3DX 9) cannot be loaded: " +
             platform::win32::SystemMessage(GetLastError()) +
             "; install the DirectX End-User Runtime (June 2010), which brings it";
    return false;
}

}  // namespace

void SetApplicationId(const char* id) {
    // Windows 7 and later; looked up so that older systems still run.
    using SetIdFn = HRESULT(WINAPI*)(const wchar_t*);
    HMODULE shell = LoadLibraryA("shell32.dll");
    if (shell == nullptr) return;
    auto setId = reinterpret_cast<SetIdFn>(
        reinterpret_cast<void*>(GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID")));
    if (setId && id && *id) setId(platform::win32::WideFromUtf8(id).c_str());
    FreeLibrary(shell);
}

HWND OpenWindow(int width, int height, DWORD style, bool centred, int x, int y, LPCSTR title) {
    WindowLibrary& lib = Lib();
    lib.error.clear();
    lib.failure.clear();
    if (!GraphicsHelperPresent(&lib.error) || !RegisterDisplayClass(&lib.error)) return nullptr;
    if (!lib.consoleWatched) {
        SetConsoleCtrlHandler(ConsoleEnds, TRUE);
        lib.consoleWatched = true;
    }

    RECT outer{0, 0, width, height};
    AdjustWindowRectEx(&outer, style, FALSE, 0);
    int outerWidth = outer.right - outer.left;
    int outerHeight = outer.bottom - outer.top;
    if (centred) {
        const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
        const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
        if (outerWidth > screenWidth) outerWidth = screenWidth;
        if (outerHeight > screenHeight) outerHeight = screenHeight;
        x = (screenWidth - outerWidth) / 2;
        y = (screenHeight - outerHeight) / 2;
    }
    HWND window = CreateWindowExA(0, kClassName, title ? title : "", style, x, y, outerWidth, outerHeight, nullptr,
                                  nullptr, ThisModule(), nullptr);
    if (window == nullptr) {
        lib.error = "the window cannot be created: " + platform::win32::SystemMessage(GetLastError());
        return nullptr;
    }
    lib.windows.push_back(window);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

void SetWindowTopmost(HWND window, int x, int y, int width, int height) {
    SetWindowPos(window, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW);
}

void SetWindowIcon(HWND window, int width, int height, const std::uint32_t* argb) {
    if (window == nullptr || argb == nullptr || width <= 0 || height <= 0) return;
    // A 32-bit top-down DIB holds ARGB words as they are (B, G, R, A bytes),
    // alpha included; the mask is all zero, the alpha decides.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits,
                                      nullptr, 0);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (colour && bits && mask) {
        std::memcpy(bits, argb, std::size_t(width) * std::size_t(height) * 4);
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmColor = colour;
        info.hbmMask = mask;
        if (HICON icon = CreateIconIndirect(&info)) {
            Lib().icons.push_back(icon);
            SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
    }
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
}

void GetClientSize(HWND window, int* width, int* height) {
    RECT client{};
    GetClientRect(window, &client);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
}

bool GetScreenSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
    return *width > 0 && *height > 0;
}

int PollWindowEvent() {
    WindowLibrary& lib = Lib();
    if (lib.pending != 0) {
        const int event = lib.pending;
        lib.pending = 0;
        return event;
    }
    // Asked to end by the console, or the display is gone: a close request,
    // ahead of anything queued.
    if (g_consoleEnds.load() != 0 || !lib.failure.empty()) return WM_CLOSE;
    MSG message{};
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) return 0;
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (lib.pending != 0) {
        const int event = lib.pending;
        lib.pending = 0;
        return event;
    }
    return int(message.message);
}

const char* WindowErrorText() { return Lib().error.c_str(); }

const char* DisplayFailureText() { return Lib().failure.c_str(); }

bool WindowStillExists(HWND window) {
    if (window != nullptr && IsWindow(window)) return true;
    if (Lib().failure.empty()) Lib().failure = "the display window was destroyed";
    return false;
}

bool ShowErrorMessageBox(const char* utf8Title, const char* utf8Text) {
    const std::wstring title = platform::win32::WideFromUtf8(utf8Title);
    const std::wstring text = platform::win32::WideFromUtf8(utf8Text);
    return MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND) != 0;
}

void ShutdownWindows() {
    WindowLibrary& lib = Lib();
    while (!lib.windows.empty()) {
        HWND window = lib.windows.back();
        lib.windows.pop_back();
        DestroyWindow(window);
    }
    for (HICON icon : lib.icons) DestroyIcon(icon);
    lib.icons.clear();
    if (lib.classRegistered && UnregisterClassA(kClassName, ThisModule())) lib.classRegistered = false;
    lib.pending = 0;
    lib.failure.clear();
}
