// The recording backend: a Direct3D object and device that draw nothing and
// log every call, in order, with its arguments. It answers like the real
// device (states read back as set, textures and buffers hold their bytes), and
// can be told to fail: each capability check of the Direct3D object, and
// Present or Reset on cue.
//
// Log lines read "Name(arg, arg, ...)":
//   integers in decimal; floats with up to 9 significant digits;
//   vectors "(x, y, z)", colours "(r, g, b, a)";
//   matrices "[_11 _12 _13 _14; _21 ...; _41 _42 _43 _44]";
//   textures "tex#N", vertex buffers "vb#N", index buffers "ib#N", numbered
//   in creation order from 1, null pointers "null";
//   lights "SetLight(index, type=T pos=(..) dir=(..) diffuse=(..))";
//   materials "SetMaterial(diffuse=(..) ambient=(..) specular=(..) emissive=(..) power=P)".
// A created resource logs "CreateTexture(w, h, levels, usage, format, pool) -> tex#N"
// and its destruction (last Release) "Destroy(tex#N)". Lock and Unlock of
// buffers and textures are not logged; reads (Get*) are not logged. The
// Direct3D object logs EnumAdapterModes, CheckDeviceType, CheckDeviceFormat
// and CreateDevice; the device every other call, TestCooperativeLevel too.
// Other arguments: D3DCOLOR values in hex ("0xFF000000"), rectangles
// "(left, top, right, bottom)", windows "window", caller memory "data",
// presentation parameters as Format(D3DPRESENT_PARAMETERS) gives them.
// Vertex buffers log "CreateVertexBuffer(length, usage, fvf, pool) -> vb#N",
// index buffers "CreateIndexBuffer(length, usage, format, pool) -> ib#N"; a
// refused creation ends in "-> null".
//
// Like the real device it refuses what a real device refuses: textures of
// size 0, more levels than the chain has, formats it has no textures for
// (it keeps 32-bit ARGB/XRGB, R5G6B5 and A8; no 24-bit R8G8B8), draws with
// no buffers bound or indices outside the bound buffers, states out of range.
// It does NOT check pools at Reset, render anything, or model multiple
// streams or stages beyond their stored states.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9.h"
#include "platform/d3dx9.h"
#include "platform/ref_counted.h"
#include "platform/texture_handover.h"

namespace platform::recording {

// The 640 x 480 windowed back buffer the tests and fuzz entries start their
// recording devices with; depth selects the automatic 16-bit depth buffer.
inline D3DPRESENT_PARAMETERS WindowedParams(bool depth = true) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 640;
    params.BackBufferHeight = 480;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    return params;
}

struct CallLog {
    std::vector<std::string> calls;

    void Add(std::string line) { calls.push_back(std::move(line)); }
    void Clear() { calls.clear(); }
    // The calls whose name (the text before '(') is one of names, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> names) const;
    // The calls from the first one that starts with prefix on (empty if none).
    std::vector<std::string> From(const std::string& prefix) const;
};

// How the recording Direct3D object answers. Every check succeeds by default.
struct Direct3DScript {
    HRESULT getAdapterDisplayMode = S_OK;
    D3DDISPLAYMODE displayMode{1024, 768, 60, D3DFMT_X8R8G8B8};
    std::vector<D3DDISPLAYMODE> modes{{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5},
                                      {800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}};
    HRESULT enumAdapterModes = S_OK;
    HRESULT checkDeviceType = S_OK;
    HRESULT checkDeviceFormat = S_OK;
    HRESULT getDeviceCaps = S_OK;
    DWORD vertexProcessingCaps = 1;
    HRESULT createDevice = S_OK;
    // Client size used for a windowed back buffer of size 0.
    UINT windowWidth = 640;
    UINT windowHeight = 480;
};

// Element formatting shared by the log and by tests that build expected lines.
std::string Format(float value);
std::string Format(const D3DMATRIX& m);
std::string Format(const D3DVECTOR& v);
std::string Format(const D3DCOLORVALUE& c);
std::string Format(const D3DLIGHT9& light);
std::string Format(const D3DMATERIAL9& material);
// "(640x480 fmt=22 count=1 ms=0/0 swap=1 window=window windowed=1 depth=1/80
//  flags=0 refresh=0 interval=0)" (one line).
std::string Format(const D3DPRESENT_PARAMETERS& params);

class RecordingDevice;
struct ResourceCore;

class RecordingDirect3D final : public RefCounted<IDirect3D9> {
public:
    RecordingDirect3D(std::shared_ptr<CallLog> log, Direct3DScript script);

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) override;
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override;
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;

    CallLog& Log() { return *log_; }

private:
    std::shared_ptr<CallLog> log_;
    Direct3DScript script_;
};

class RecordingDevice final : public IDirect3DDevice9, public platform::TextureHandover {
public:
    RecordingDevice(std::shared_ptr<CallLog> log, const D3DPRESENT_PARAMETERS& params);
    ~RecordingDevice();

    // Cues: the result of each coming Present / Reset, taken in order; when
    // the queue is empty the call succeeds.
    std::vector<HRESULT> presentResults;
    std::vector<HRESULT> resetResults;

    CallLog& Log() { return *log_; }
    const D3DPRESENT_PARAMETERS& PresentParams() const { return params_; }
    // The log name of a resource this device made and has not destroyed
    // ("tex#N", "vb#N", "ib#N"), "null" for null, "unknown" otherwise.
    std::string NameOf(const void* resource) const;
    IDirect3DTexture9* BoundTexture() const { return texture_; }
    IDirect3DVertexBuffer9* BoundVertexBuffer() const { return stream_; }
    IDirect3DIndexBuffer9* BoundIndexBuffer() const { return indices_; }
    int LiveTextures() const;
    // The vertex bytes of the last DrawPrimitiveUP call.
    const std::vector<BYTE>& LastUpVertices() const { return upVertices_; }

    unsigned long AddRef() override;
    unsigned long Release() override;
    HRESULT TestCooperativeLevel() override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetMaterial(const D3DMATERIAL9* material) override;
    HRESULT GetMaterial(D3DMATERIAL9* material) override;
    HRESULT SetTexture(DWORD stage, IDirect3DTexture9* texture) override;
    // Recorded only: a texture made here always takes storage of its own.
    void OfferStorage(IDirect3DTexture9* outgoing, Rows rows) override;
    HRESULT GetTexture(DWORD stage, IDirect3DTexture9** texture) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                               void* sharedHandle) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** buffer, void* sharedHandle) override;
    HRESULT SetFVF(DWORD fvf) override;
    HRESULT GetFVF(DWORD* fvf) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                 UINT startIndex, UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                            UINT vertexStride) override;

    // Resource bookkeeping used by the resources themselves.
    void Forget(const void* resource);

    static constexpr DWORD kSamplers = 16, kSamplerStates = 14;
    static constexpr DWORD kStages = 8, kStageStates = 33;

private:
    struct Named {
        const void* resource;
        std::string name;
        ResourceCore* core;
    };
    std::string Name(const void* resource) const;
    std::string Register(const void* resource, ResourceCore* core, const char* prefix, int& counter);
    void ResetStates();
    HRESULT CheckIndexedDraw(INT baseVertexIndex, UINT minVertexIndex, UINT numVertices, UINT startIndex,
                             UINT indexCount);

    std::shared_ptr<CallLog> log_;
    D3DPRESENT_PARAMETERS params_;
    unsigned long refs_ = 1;
    std::vector<Named> names_;
    int textureCount_ = 0, vertexBufferCount_ = 0, indexBufferCount_ = 0;
    DWORD renderStates_[256] = {};
    DWORD samplerStates_[kSamplers][kSamplerStates] = {};
    DWORD stageStates_[kStages][kStageStates] = {};
    std::vector<std::pair<DWORD, D3DMATRIX>> transforms_;
    D3DVIEWPORT9 viewport_{};
    std::vector<std::pair<DWORD, D3DLIGHT9>> lights_;
    std::vector<std::pair<DWORD, BOOL>> lightEnabled_;
    D3DMATERIAL9 material_{};
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DVertexBuffer9* stream_ = nullptr;
    UINT streamOffset_ = 0, streamStride_ = 0;
    IDirect3DIndexBuffer9* indices_ = nullptr;
    DWORD fvf_ = 0;
    bool lost_ = false;
    bool inScene_ = false;
    std::vector<BYTE> upVertices_;
};

// Installs the recording backend as Direct3DCreate9: every object it makes
// shares the returned log and answers by the script. Uninstall restores the
// real backend.
std::shared_ptr<CallLog> Install(const Direct3DScript& script = {});
void Uninstall();

// Sprite and font stand-ins that log their own calls into a device's log as
// "<name>.Call(args)", for tests of the text pass and recovery. The font
// measures every character as charWidth pixels wide and lineHeight high.
// The sprite logs Begin(flags), SetTransform(matrix), Draw(texture, rect,
// center, position, colour in hex), End(), OnLostDevice(), OnResetDevice();
// Begin twice, End or Draw outside Begin return D3DERR_INVALIDCALL. The last
// Release of either logs "Destroy(<name>)".
class RecordingSprite final : public ID3DXSprite {
public:
    RecordingSprite(std::shared_ptr<CallLog> log, std::string name);
    unsigned long AddRef() override { return ++refs_; }
    unsigned long Release() override;
    HRESULT Begin(DWORD flags) override;
    HRESULT SetTransform(const D3DXMATRIX* transform) override;
    HRESULT GetTransform(D3DXMATRIX* transform) override;
    HRESULT Draw(IDirect3DTexture9*, const RECT*, const D3DXVECTOR3*, const D3DXVECTOR3*, D3DCOLOR) override;
    HRESULT Flush() override { return S_OK; }
    HRESULT End() override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;
    const std::string& Name() const { return name_; }

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
    D3DXMATRIX transform_{};
    bool begun_ = false;
    unsigned long refs_ = 1;
};

class RecordingFont final : public ID3DXFont {
public:
    RecordingFont(std::shared_ptr<CallLog> log, std::string name, int charWidth = 7, int lineHeight = 16)
        : log_(std::move(log)), name_(std::move(name)), charWidth_(charWidth), lineHeight_(lineHeight) {}
    unsigned long AddRef() override { return ++refs_; }
    unsigned long Release() override;
    // Logs "<name>.DrawTextA(<sprite name or null>, "text", count, format, colour in hex)".
    INT DrawTextA(ID3DXSprite* sprite, LPCSTR text, INT count, RECT* rect, DWORD format, D3DCOLOR color) override;
    HRESULT GetDescA(D3DXFONT_DESCA* desc) override;
    HRESULT OnLostDevice() override;
    HRESULT OnResetDevice() override;

private:
    std::shared_ptr<CallLog> log_;
    std::string name_;
    int charWidth_, lineHeight_;
    unsigned long refs_ = 1;
};

}  // namespace platform::recording
