/*
 * Opens the Direct3D 9 device the engine draws with, either in a window at the desktop's current
 * format or full screen in a listed mode of the given size, depth and refresh rate. OpenDisplay
 * runs InitEngine first, then one of the two creation paths. Each path checks the adapter before
 * making the window and fills the present parameters before creating the device on it. Afterwards
 * OpenDisplay sets the default render and sampler states, opens the input devices, asks for
 * exclusive sound and adds the default font, keeping each step's status in EngineState.LastStatus.
 */
#include <cstring>

#include "engine/core/core.h"
#include "platform/window.h"

namespace {

// Window styles for modes 1 and 2; mode 3 takes WS_OVERLAPPEDWINDOW.
constexpr DWORD kStyleCaption = WS_CAPTION;
constexpr DWORD kStyleCaptionMenu = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The checks both creation paths make before a window exists; 0 or the
// status of the check that failed.
StatusCode CheckAdapter(D3DFORMAT format, DWORD* behaviour) {
    IDirect3D9* d3d = EngineState.Direct3D;
    // Windowed TRUE on both paths, as device creation has always asked.
    if (d3d->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, format, TRUE) != S_OK)
        return StatusBackBufferFormat;
    // The depth buffer is 16-bit on both paths, matching AutoDepthStencilFormat in
    // FillPresentParams.
    if (d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, D3DUSAGE_DEPTHSTENCIL,
                               D3DRTYPE_SURFACE, D3DFMT_D16) != S_OK)
        return StatusNoDepthBuffer;
    D3DCAPS9 caps{};
    // Hardware vertex processing is chosen when the caps report any vertex processing ability,
    // software otherwise; a failed caps query gives the vertex-processing status.
    if (d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps) != S_OK) return StatusNoVertexProcessing;
    *behaviour = caps.VertexProcessingCaps != 0 ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    return 0;
}

void FillPresentParams(D3DPRESENT_PARAMETERS& p, bool windowed, UINT width, UINT height, D3DFORMAT format,
                       UINT refreshRate) {
    p = {};
    // A windowed back buffer of size 0 takes the size of the device window's client area.
    p.BackBufferWidth = windowed ? 0 : width;
    p.BackBufferHeight = windowed ? 0 : height;
    p.BackBufferFormat = format;
    p.BackBufferCount = 1;
    p.MultiSampleType = D3DMULTISAMPLE_NONE;
    p.MultiSampleQuality = 0;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = EngineState.DisplayWindow;
    p.Windowed = windowed ? TRUE : FALSE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D16;
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.FullScreen_RefreshRateInHz = windowed ? 0 : refreshRate;
    // Full screen presents once per vertical retrace; windowed uses the default interval.
    p.PresentationInterval = windowed ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_ONE;
}

// On failure the window made just before is destroyed and Device is set back to null, so
// DisplayOpen stays false.
StatusCode CreateTheDevice(DWORD behaviour) {
    EngineRecord& e = EngineState;
    if (e.Direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, e.DisplayWindow, behaviour, &e.PresentParams,
                                 &e.Device) == S_OK)
        return StatusOk;
    // The closed window's handle stays in DisplayWindow: a display was opened.
    e.Device = nullptr;
    DestroyWindow(e.DisplayWindow);
    return StatusNoDirect3D;
}

}  // namespace

StatusCode OpenWindowedDevice(int width, int height, const char* title, DWORD style) {
    EngineRecord& e = EngineState;
    // The viewport size is stored before any check, so it is set even when opening fails.
    e.ViewportWidth = width;
    e.ViewportHeight = height;
    // A second open while a device exists is refused instead of replacing that device.
    if (e.Direct3D == nullptr || e.Device != nullptr) return StatusDirect3DNotReady;

    D3DDISPLAYMODE mode{};
    if (e.Direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) != S_OK) return StatusDisplayAdapter;
    DWORD behaviour = 0;
    if (StatusCode failed = CheckAdapter(mode.Format, &behaviour)) return failed;

    e.DisplayWindow = OpenWindow(width, height, style, true, 0, 0, title);
    if (e.DisplayWindow == nullptr) return StatusNoDirect3D;
    FillPresentParams(e.PresentParams, true, UINT(width), UINT(height), mode.Format, 0);
    return CreateTheDevice(behaviour);
}

StatusCode OpenFullscreenDevice(int width, int height, int depth, int refreshRate, const char* title) {
    EngineRecord& e = EngineState;
    if (e.Direct3D == nullptr || e.Device != nullptr) return StatusDirect3DNotReady;

    const D3DFORMAT format = depth == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    const UINT count = e.Direct3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, format);
    bool matched = false;
    // Stops at the first mode with equal width, height, format and refresh rate; a failed
    // enumeration ends the search with the adapter status.
    for (UINT i = 0; i < count && !matched; ++i) {
        D3DDISPLAYMODE mode{};
        if (e.Direct3D->EnumAdapterModes(D3DADAPTER_DEFAULT, format, i, &mode) != S_OK) return StatusDisplayAdapter;
        matched = mode.Width == UINT(width) && mode.Height == UINT(height) && mode.Format == format &&
                  mode.RefreshRate == UINT(refreshRate);
    }
    // No exact match, including an adapter that lists no modes, gives StatusNoModeMatch.
    if (!matched) return StatusNoModeMatch;
    DWORD behaviour = 0;
    if (StatusCode failed = CheckAdapter(format, &behaviour)) return failed;

    e.DisplayWindow = OpenWindow(width, height, WS_POPUP, false, 0, 0, title);
    if (e.DisplayWindow == nullptr) return StatusNoDirect3D;
    SetWindowTopmost(e.DisplayWindow, 0, 0, width, height);
    FillPresentParams(e.PresentParams, false, UINT(width), UINT(height), format, UINT(refreshRate));
    return CreateTheDevice(behaviour);
}

void SetDefaultStates() {
    IDirect3DDevice9* d = EngineState.Device;
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_LASTPIXEL, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGCOLOR, 0);
    d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
    d->SetRenderState(D3DRS_FOGSTART, 0);
    d->SetRenderState(D3DRS_FOGEND, 1);  // the integer 1, as always given
    d->SetRenderState(D3DRS_FOGDENSITY, 1);
    d->SetRenderState(D3DRS_RANGEFOGENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

StatusCode OpenDisplay(int width, int height, int depth, int mode) {
    EngineRecord& e = EngineState;
    // Modes are clamped: below -1 becomes 0 and above 3 becomes 1, so 7 opens a captioned window;
    // -1 and 0 both take the full-screen path.
    if (mode < -1) mode = 0;
    if (mode > 3) mode = 1;

    e.LastStatus = InitEngine();
    if (e.LastStatus != StatusOk) return e.LastStatus;

    if (mode >= 1) {
        const DWORD style = mode == 1 ? kStyleCaption : mode == 2 ? kStyleCaptionMenu : WS_OVERLAPPEDWINDOW;
        e.LastStatus = OpenWindowedDevice(width, height, "", style);
    } else {
        // Full screen always asks for 60 Hz, and any depth other than 16 asks for 32.
        e.LastStatus = OpenFullscreenDevice(width, height, depth == 16 ? 16 : 32, 60, "");
    }
    if (e.LastStatus != StatusOk) return e.LastStatus;

    // Set again here, since the full-screen path does not store them.
    e.ViewportWidth = width;
    e.ViewportHeight = height;
    SetDefaultStates();

    // Their results are ignored: an input device that fails to open does not fail OpenDisplay.
    OpenInputDevice(InputDevice::Keyboard, e.DisplayWindow);
    OpenInputDevice(InputDevice::Mouse, e.DisplayWindow);
    OpenInputDevice(InputDevice::Joystick, e.DisplayWindow);

    // Refused exclusive sound is kept in LastStatus, yet OpenDisplay goes on and still returns
    // StatusOk unless the font fails.
    if (e.DirectSound && e.DirectSound->SetCooperativeLevel(e.DisplayWindow, DSSCL_EXCLUSIVE) != S_OK)
        e.LastStatus = StatusSoundNotExclusive;

    // The default font entry is added to the list before its objects exist. A failed sprite leaves
    // it with a null sprite; a failed font leaves a null font and returns StatusNoDefaultFont,
    // which the demo runs with, showing no text.
    Font* font = e.FontList->InsertAfterCursor();
    D3DXFONT_DESCA& desc = font->description;
    desc.Height = 16;
    desc.Width = 0;
    desc.Weight = FW_SEMIBOLD;
    desc.MipLevels = 0;
    desc.Italic = FALSE;
    desc.CharSet = DEFAULT_CHARSET;
    desc.OutputPrecision = OUT_TT_PRECIS;
    desc.Quality = DEFAULT_QUALITY;
    desc.PitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    desc.FaceName[0] = '\0';
    if (D3DXCreateSprite(e.Device, &font->sprite) != S_OK) font->sprite = nullptr;
    if (D3DXCreateFontIndirectA(e.Device, &desc, &font->font) != S_OK) {
        font->font = nullptr;
        return StatusNoDefaultFont;
    }
    return StatusOk;
}
