// The recording Direct3D object and device: every call logged in order with
// its arguments, states kept and read back, results scripted by the test.
#include <algorithm>
#include <cstring>

#include "platform/d3d9_defaults.h"
#include "platform/device_limits.h"
#include "platform/recording/recording_internal.h"

namespace platform::recording {
namespace {

using std::to_string;


// States beyond those declared in d3d9.h, at their Direct3D 9 defaults, so
// that reading one back answers as a real device would.
constexpr platform::RenderStateDefault kExtraRenderStateDefaults[] = {
    {D3DRENDERSTATETYPE(53), 1},            // stencil fail: keep
    {D3DRENDERSTATETYPE(54), 1},            // stencil z fail: keep
    {D3DRENDERSTATETYPE(55), 1},            // stencil pass: keep
    {D3DRENDERSTATETYPE(56), D3DCMP_ALWAYS},  // stencil func
    {D3DRENDERSTATETYPE(58), 0xFFFFFFFFu},  // stencil mask
    {D3DRENDERSTATETYPE(59), 0xFFFFFFFFu},  // stencil write mask
    {D3DRENDERSTATETYPE(60), 0xFFFFFFFFu},  // texture factor
    {D3DRENDERSTATETYPE(154), platform::kRenderStateOne},   // point size
    {D3DRENDERSTATETYPE(155), platform::kRenderStateOne},   // point size min
    {D3DRENDERSTATETYPE(158), platform::kRenderStateOne},   // point scale a
    {D3DRENDERSTATETYPE(161), TRUE},        // multisample antialias
    {D3DRENDERSTATETYPE(162), 0xFFFFFFFFu}, // multisample mask
    {D3DRENDERSTATETYPE(166), 0x42800000u}, // point size max 64.0f
    {D3DRENDERSTATETYPE(172), 3},           // position degree: cubic
    {D3DRENDERSTATETYPE(173), 1},           // normal degree: linear
    {D3DRENDERSTATETYPE(178), platform::kRenderStateOne},   // min tessellation level
    {D3DRENDERSTATETYPE(179), platform::kRenderStateOne},   // max tessellation level
    {D3DRENDERSTATETYPE(182), platform::kRenderStateOne},   // adaptive tessellation z
    {D3DRENDERSTATETYPE(186), 1}, {D3DRENDERSTATETYPE(187), 1}, {D3DRENDERSTATETYPE(188), 1}, {D3DRENDERSTATETYPE(189), D3DCMP_ALWAYS},  // counter-clockwise stencil ops
    {D3DRENDERSTATETYPE(190), 0xF}, {D3DRENDERSTATETYPE(191), 0xF}, {D3DRENDERSTATETYPE(192), 0xF},                  // colour write enables 1 to 3
    {D3DRENDERSTATETYPE(193), 0xFFFFFFFFu}, // blend factor
    {D3DRENDERSTATETYPE(207), D3DBLEND_ONE}, {D3DRENDERSTATETYPE(208), D3DBLEND_ZERO}, {D3DRENDERSTATETYPE(209), D3DBLENDOP_ADD},  // separate alpha blend
};

// Accepts view, projection, the eight texture transforms (16 to 23) and the 256 world matrices
// (256 to 511); anything else makes SetTransform and GetTransform fail.
bool IsTransformType(DWORD state) {
    return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= 16 && state <= 23) ||
           (state >= 256 && state <= 511);
}

// What GetTransform answers for any transform that was never set.
D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Counts mip levels down to 1x1 by halving the larger side: 256x64 gives 256, 128, ..., 2, 1, that
// is 9 levels, and 1x1 gives 1. CreateTexture uses it both as the upper bound and as the count
// when levels is 0.
UINT FullChainLevels(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

// Indices or vertices a draw of primitiveCount primitives uses: 10 triangles as a list need 30, as
// a strip 12. Any other primitive type gives 0, which both draw calls reject as invalid.
UINT IndexCountFor(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    switch (type) {
        case D3DPT_TRIANGLELIST:
            return primitiveCount * 3;
        case D3DPT_TRIANGLESTRIP:
            return primitiveCount + 2;
    }
    return 0;
}

template <typename T>
T* Find(std::vector<std::pair<DWORD, T>>& items, DWORD key) {
    for (auto& item : items)
        if (item.first == key) return &item.second;
    return nullptr;
}

template <typename T>
void Store(std::vector<std::pair<DWORD, T>>& items, DWORD key, const T& value) {
    // Overwrites the value of an existing key, so each key appears once in the list.
    if (T* existing = Find(items, key))
        *existing = value;
    else
        items.emplace_back(key, value);
}

// Takes the next cued result, or success when none is cued.
HRESULT NextCue(std::vector<HRESULT>& cues) {
    // Cues are consumed front to back, one per call: cues {E, S_OK} make the next call return E,
    // the one after S_OK, and every later one S_OK.
    if (cues.empty()) return S_OK;
    const HRESULT result = cues.front();
    cues.erase(cues.begin());
    return result;
}

template <typename Interface>
void Rebind(Interface*& slot, Interface* next) {
    // Takes the new reference before dropping the old, so rebinding the object already bound
    // cannot release it to zero in between. The slot owns one reference to whatever it holds.
    if (next) next->AddRef();
    if (slot) slot->Release();
    slot = next;
}

}  // namespace

// ---------------------------------------------------------------- Direct3D object

RecordingDirect3D::RecordingDirect3D(std::shared_ptr<CallLog> log, Direct3DScript script)
    : log_(std::move(log)), script_(std::move(script)) {}

// Counts only the scripted modes of the asked format, and 0 for any adapter but the default; not
// logged.
UINT RecordingDirect3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
    if (adapter != D3DADAPTER_DEFAULT) return 0;
    return static_cast<UINT>(std::count_if(script_.modes.begin(), script_.modes.end(),
                                           [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
}

HRESULT RecordingDirect3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) {
    log_->Add("EnumAdapterModes(" + to_string(adapter) + ", " + to_string(format) + ", " + to_string(mode) + ")");
    // A scripted failure wins before the arguments are checked here; GetAdapterDisplayMode checks
    // its arguments first.
    if (FAILED(script_.enumAdapterModes)) return script_.enumAdapterModes;
    if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
    // mode indexes only the modes of the asked format: with modes A (X8R8G8B8), B (R5G6B5), C
    // (X8R8G8B8), asking X8R8G8B8 mode 1 returns C, and a mode past the last match fails.
    UINT seen = 0;
    for (const D3DDISPLAYMODE& m : script_.modes) {
        if (m.Format != format) continue;
        if (seen++ == mode) {
            *displayMode = m;
            return S_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
    if (adapter != D3DADAPTER_DEFAULT || !displayMode) return D3DERR_INVALIDCALL;
    if (FAILED(script_.getAdapterDisplayMode)) return script_.getAdapterDisplayMode;
    *displayMode = script_.displayMode;
    return S_OK;
}

HRESULT RecordingDirect3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT backBufferFormat, BOOL windowed) {
    log_->Add("CheckDeviceType(" + to_string(adapter) + ", " + to_string(type) + ", " + to_string(adapterFormat) +
              ", " + to_string(backBufferFormat) + ", " + to_string(windowed) + ")");
    // Logged, then answered from the script whatever the arguments.
    return script_.checkDeviceType;
}

HRESULT RecordingDirect3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                             D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
    log_->Add("CheckDeviceFormat(" + to_string(adapter) + ", " + to_string(type) + ", " + to_string(adapterFormat) +
              ", " + to_string(usage) + ", " + to_string(resourceType) + ", " + to_string(checkFormat) + ")");
    return script_.checkDeviceFormat;
}

HRESULT RecordingDirect3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE, D3DCAPS9* caps) {
    if (adapter != D3DADAPTER_DEFAULT || !caps) return D3DERR_INVALIDCALL;
    if (FAILED(script_.getDeviceCaps)) return script_.getDeviceCaps;
    *caps = D3DCAPS9{script_.vertexProcessingCaps, kDeviceLimits.maxActiveLights};
    return S_OK;
}

HRESULT RecordingDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviourFlags,
                                        D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    // Logged before any check, so failed calls appear in the log too.
    log_->Add("CreateDevice(" + to_string(adapter) + ", " + to_string(type) + ", " +
              FormatPointer(focusWindow, "window") + ", " + to_string(behaviourFlags) + ", " +
              (params ? Format(*params) : std::string("null")) + ")");
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    // *device has already been set to null, so every failure from here on leaves it null.
    if (!params || adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
    if (FAILED(script_.createDevice)) return script_.createDevice;
    // A windowed back buffer of 0 by 0 takes the scripted window size, written back into the
    // caller's params, and the device keeps the filled-in copy.
    if (params->Windowed) {
        if (params->BackBufferWidth == 0) params->BackBufferWidth = script_.windowWidth;
        if (params->BackBufferHeight == 0) params->BackBufferHeight = script_.windowHeight;
    }
    *device = new RecordingDevice(log_, *params);
    return S_OK;
}

// ---------------------------------------------------------------- device

RecordingDevice::RecordingDevice(std::shared_ptr<CallLog> log, const D3DPRESENT_PARAMETERS& params)
    : log_(std::move(log)), params_(params) {
    ResetStates();
}

// Drops the device's own references to bound resources first, then cuts each live resource's link
// back to the device.
RecordingDevice::~RecordingDevice() {
    Rebind<IDirect3DTexture9>(texture_, nullptr);
    Rebind<IDirect3DVertexBuffer9>(stream_, nullptr);
    Rebind<IDirect3DIndexBuffer9>(indices_, nullptr);
    // Resources still held by the program outlive the device; they must not
    // call back into it.
    for (Named& named : names_) named.core->device = nullptr;
}

// Restores every state to its Direct3D 9 default, at construction and after a successful Reset.
// The order matters: zeroes, the shared default table, the extra table, then ZENABLE, which
// follows whether the device was made with an automatic depth buffer.
void RecordingDevice::ResetStates() {
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0u);
    for (const auto& d : platform::kRenderStateDefaults) renderStates_[d.state] = d.value;
    for (const auto& d : kExtraRenderStateDefaults) renderStates_[d.state] = d.value;
    renderStates_[D3DRS_ZENABLE] = params_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;

    for (auto& sampler : samplerStates_) {
        std::fill(std::begin(sampler), std::end(sampler), 0u);
        // Index 3 is ADDRESSW, so all three address modes start as wrap.
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[3] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[10] = 1;  // max anisotropy
    }
    for (DWORD stage = 0; stage < kStages; ++stage) {
        DWORD* s = stageStates_[stage];
        std::fill(s, s + kStageStates, 0u);
        // Only stage 0 is enabled by default, modulating texture with the current colour; every
        // later stage starts disabled.
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        s[11] = stage;                                   // texture coordinate index
        s[26] = s[27] = s[28] = D3DTA_CURRENT;           // arg 0s and result
    }
    transforms_.clear();
    // The viewport covers the whole back buffer with depth 0 to 1, so a Reset to a new size also
    // resizes it.
    viewport_ = D3DVIEWPORT9{0, 0, params_.BackBufferWidth, params_.BackBufferHeight, 0.0f, 1.0f};
    lights_.clear();
    lightEnabled_.clear();
    material_ = D3DMATERIAL9{};
    // Bindings are released, not just forgotten, so their references go back to the resources.
    Rebind<IDirect3DTexture9>(texture_, nullptr);
    Rebind<IDirect3DVertexBuffer9>(stream_, nullptr);
    Rebind<IDirect3DIndexBuffer9>(indices_, nullptr);
    streamOffset_ = streamStride_ = 0;
    fvf_ = 0;
}

// Resources not created by this device, or already forgotten, log as unknown.
std::string RecordingDevice::Name(const void* resource) const {
    if (!resource) return "null";
    for (const Named& named : names_)
        if (named.resource == resource) return named.name;
    return "unknown";
}

std::string RecordingDevice::NameOf(const void* resource) const { return Name(resource); }

// The counter is incremented first, so the first texture is tex#1; the name goes both into the
// device's list and into the resource's core.
std::string RecordingDevice::Register(const void* resource, ResourceCore* core, const char* prefix, int& counter) {
    std::string name = prefix + to_string(++counter);
    names_.push_back(Named{resource, name, core});
    core->name = name;
    return name;
}

void RecordingDevice::Forget(const void* resource) {
    names_.erase(std::remove_if(names_.begin(), names_.end(),
                                [resource](const Named& n) { return n.resource == resource; }),
                 names_.end());
}

// Counts registered names beginning with tex#, that is textures created and not yet forgotten.
int RecordingDevice::LiveTextures() const {
    return static_cast<int>(std::count_if(names_.begin(), names_.end(),
                                          [](const Named& n) { return n.name.rfind("tex#", 0) == 0; }));
}

unsigned long RecordingDevice::AddRef() { return ++refs_; }

// Deletes itself when the last reference goes; the destructor then detaches all live resources.
unsigned long RecordingDevice::Release() {
    const unsigned long left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT RecordingDevice::TestCooperativeLevel() {
    log_->Add("TestCooperativeLevel()");
    // Stays lost from a failed Present or Reset until a Reset succeeds.
    return lost_ ? D3DERR_DEVICENOTRESET : S_OK;
}

HRESULT RecordingDevice::Present(const RECT* source, const RECT* dest, HWND overrideWindow, const void* dirtyRegion) {
    log_->Add("Present(" + FormatRect(source) + ", " + FormatRect(dest) + ", " +
              FormatPointer(overrideWindow, "window") + ", " + FormatPointer(dirtyRegion, "data") + ")");
    // Any failed cue marks the device lost, whatever the error code.
    const HRESULT result = NextCue(presentResults);
    if (FAILED(result)) lost_ = true;
    return result;
}

HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    log_->Add("Reset(" + (params ? Format(*params) : std::string("null")) + ")");
    // A null params is logged but takes no cue.
    if (!params) return D3DERR_INVALIDCALL;
    const HRESULT result = NextCue(resetResults);
    if (FAILED(result)) {
        lost_ = true;
        return result;
    }
    // As in CreateDevice, zero windowed sizes are filled, here from the current back buffer, and
    // written back to the caller.
    if (params->Windowed) {
        if (params->BackBufferWidth == 0) params->BackBufferWidth = params_.BackBufferWidth;
        if (params->BackBufferHeight == 0) params->BackBufferHeight = params_.BackBufferHeight;
    }
    params_ = *params;
    lost_ = false;
    inScene_ = false;
    // A successful Reset ends any open scene and drops every state and binding back to its
    // default.
    ResetStates();
    return result;
}

HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                               DWORD stencil) {
    std::string rectText = "null";
    if (rects) {
        rectText = "[";
        for (DWORD i = 0; i < count; ++i) {
            const D3DRECT& r = rects[i];
            rectText += (i ? ", (" : "(") + to_string(r.x1) + ", " + to_string(r.y1) + ", " + to_string(r.x2) +
                        ", " + to_string(r.y2) + ")";
        }
        rectText += "]";
    }
    log_->Add("Clear(" + to_string(count) + ", " + rectText + ", " + to_string(flags) + ", " + FormatColor(color) +
              ", " + Format(z) + ", " + to_string(stencil) + ")");
    // count and rects must agree: 0 with null, or a positive count with an array.
    if ((count > 0) != (rects != nullptr)) return D3DERR_INVALIDCALL;
    // Depth or stencil clears need the automatic depth buffer, and a stencil clear also needs a
    // format with stencil bits, which D16 lacks.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !params_.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && params_.AutoDepthStencilFormat == D3DFMT_D16) return D3DERR_INVALIDCALL;
    return S_OK;
}

HRESULT RecordingDevice::BeginScene() {
    log_->Add("BeginScene()");
    // Scenes do not nest: a second BeginScene fails but is still logged.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
}

HRESULT RecordingDevice::EndScene() {
    log_->Add("EndScene()");
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    log_->Add("SetRenderState(" + to_string(state) + ", " + to_string(value) + ")");
    // Logged even when the index is out of range; the store is a flat array indexed by state
    // number.
    if (state >= std::size(renderStates_)) return D3DERR_INVALIDCALL;
    renderStates_[state] = value;
    return S_OK;
}

HRESULT RecordingDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= std::size(renderStates_)) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return S_OK;
}

HRESULT RecordingDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    log_->Add("SetSamplerState(" + to_string(sampler) + ", " + to_string(type) + ", " + to_string(value) + ")");
    // Type 0 is not a sampler state, so only indices 1 to kSamplerStates - 1 are accepted.
    if (sampler >= kSamplers || type == 0 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    samplerStates_[sampler][type] = value;
    return S_OK;
}

HRESULT RecordingDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kSamplers || type == 0 || type >= kSamplerStates) return D3DERR_INVALIDCALL;
    *value = samplerStates_[sampler][type];
    return S_OK;
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    log_->Add("SetTextureStageState(" + to_string(stage) + ", " + to_string(type) + ", " + to_string(value) + ")");
    if (stage >= kStages || type == 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
    stageStates_[stage][type] = value;
    return S_OK;
}

HRESULT RecordingDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStages || type == 0 || type >= kStageStates) return D3DERR_INVALIDCALL;
    *value = stageStates_[stage][type];
    return S_OK;
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    log_->Add("SetTransform(" + to_string(state) + ", " + (matrix ? Format(*matrix) : std::string("null")) + ")");
    if (!matrix || !IsTransformType(state)) return D3DERR_INVALIDCALL;
    Store(transforms_, DWORD{state}, *matrix);
    return S_OK;
}

HRESULT RecordingDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix || !IsTransformType(state)) return D3DERR_INVALIDCALL;
    const D3DMATRIX* stored = Find(transforms_, DWORD{state});
    *matrix = stored ? *stored : Identity();
    return S_OK;
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT9* v) {
    if (!v) {
        log_->Add("SetViewport(null)");
        return D3DERR_INVALIDCALL;
    }
    log_->Add("SetViewport(" + to_string(v->X) + ", " + to_string(v->Y) + ", " + to_string(v->Width) + ", " +
              to_string(v->Height) + ", " + Format(v->MinZ) + ", " + Format(v->MaxZ) + ")");
    // Sums in 64 bits so X plus Width cannot wrap. With a 640x480 back buffer, X 600 and Width 40
    // end at 640 and pass; Width 41 ends at 641 and fails.
    const std::uint64_t right = std::uint64_t{v->X} + v->Width, bottom = std::uint64_t{v->Y} + v->Height;
    // The depth range is tested in negated form, so a NaN MinZ or MaxZ also fails.
    if (v->Width == 0 || v->Height == 0 || right > params_.BackBufferWidth || bottom > params_.BackBufferHeight ||
        !(v->MinZ >= 0.0f && v->MinZ <= 1.0f && v->MaxZ >= 0.0f && v->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    viewport_ = *v;
    return S_OK;
}

HRESULT RecordingDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return S_OK;
}

HRESULT RecordingDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    log_->Add("SetLight(" + to_string(index) + ", " + (light ? Format(*light) : std::string("null")) + ")");
    // Only point, spot and directional types (1 to 3) are stored; the light's other fields are not
    // checked.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    Store(lights_, index, *light);
    return S_OK;
}

HRESULT RecordingDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    const D3DLIGHT9* stored = Find(lights_, index);
    if (!light || !stored) return D3DERR_INVALIDCALL;
    *light = *stored;
    return S_OK;
}

HRESULT RecordingDevice::LightEnable(DWORD index, BOOL enable) {
    log_->Add("LightEnable(" + to_string(index) + ", " + to_string(enable) + ")");
    // Only a light going from off or unknown to on counts against the limit. With
    // kDeviceLimits.maxActiveLights lights on, enabling another fails, but re-enabling one already
    // on, or disabling, does not.
    const BOOL* was = Find(lightEnabled_, index);
    if (enable && !(was && *was)) {
        const auto enabled = std::count_if(lightEnabled_.begin(), lightEnabled_.end(),
                                           [](const auto& entry) { return entry.second != FALSE; });
        if (DWORD(enabled) >= kDeviceLimits.maxActiveLights) return D3DERR_INVALIDCALL;
    }
    // Enabling a light that was never set gives it the default light: white,
    // directional, pointing down +z.
    if (!Find(lights_, index)) {
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 0.0f};
        light.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
        Store(lights_, index, light);
    }
    Store(lightEnabled_, index, enable ? TRUE : FALSE);
    return S_OK;
}

HRESULT RecordingDevice::GetLightEnable(DWORD index, BOOL* enable) {
    const BOOL* stored = Find(lightEnabled_, index);
    if (!enable) return D3DERR_INVALIDCALL;
    // A light that was set but never enabled reads as disabled; an index with neither fails.
    if (!stored) return Find(lights_, index) ? (*enable = FALSE, S_OK) : D3DERR_INVALIDCALL;
    *enable = *stored;
    return S_OK;
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL9* material) {
    log_->Add("SetMaterial(" + (material ? Format(*material) : std::string("null")) + ")");
    if (!material) return D3DERR_INVALIDCALL;
    material_ = *material;
    return S_OK;
}

HRESULT RecordingDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = material_;
    return S_OK;
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    log_->Add("SetTexture(" + to_string(stage) + ", " + Name(texture) + ")");
    // Only stage 0 exists on this device.
    if (stage != 0) return D3DERR_INVALIDCALL;
    Rebind(texture_, texture);
    return S_OK;
}

// Only logged; it changes no state.
void RecordingDevice::OfferStorage(IDirect3DTexture9* outgoing, Rows rows) {
    log_->Add("OfferStorage(" + Name(outgoing) + (rows == Rows::kSameAsOutgoing ? ", same rows)" : ")"));
}

HRESULT RecordingDevice::GetTexture(DWORD stage, IDirect3DTexture9** texture) {
    if (!texture || stage != 0) return D3DERR_INVALIDCALL;
    *texture = texture_;
    // The caller receives its own reference and must release it.
    if (texture_) texture_->AddRef();
    return S_OK;
}

HRESULT RecordingDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                       D3DPOOL pool, IDirect3DTexture9** texture, void* sharedHandle) {
    std::string line = "CreateTexture(" + to_string(width) + ", " + to_string(height) + ", " + to_string(levels) +
                       ", " + to_string(usage) + ", " + to_string(format) + ", " + to_string(pool) + ") -> ";
    // levels 0 asks for the full chain and more than the full chain fails. Dynamic managed
    // textures fail, and pools above D3DPOOL_SYSTEMMEM, such as scratch, are refused. A
    // TextureFormatBytes of 0 marks a format not accepted.
    const bool valid = texture && !sharedHandle && width > 0 && height > 0 && width <= kDeviceLimits.maxTextureSide &&
                       height <= kDeviceLimits.maxTextureSide && TextureFormatBytes(format) > 0 &&
                       levels <= FullChainLevels(width, height) &&
                       !((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) && pool <= D3DPOOL_SYSTEMMEM;
    if (!valid) {
        log_->Add(line + "null");
        if (texture) *texture = nullptr;
        return D3DERR_INVALIDCALL;
    }
    if (levels == 0) levels = FullChainLevels(width, height);
    auto* made = new RecordingTexture(log_, this, width, height, levels, usage, format, pool);
    // The log line ends with the new name, or with null on failure, so a test can tie later calls
    // to this creation.
    log_->Add(line + Register(made, &made->core, "tex#", textureCount_));
    *texture = made;
    return S_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer9** buffer, void* sharedHandle) {
    std::string line = "CreateVertexBuffer(" + to_string(length) + ", " + to_string(usage) + ", " + to_string(fvf) +
                       ", " + to_string(pool) + ") -> ";
    if (!buffer || sharedHandle || length == 0 || pool > D3DPOOL_SYSTEMMEM) {
        log_->Add(line + "null");
        if (buffer) *buffer = nullptr;
        return D3DERR_INVALIDCALL;
    }
    auto* made = new RecordingVertexBuffer(log_, this, length, usage, fvf, pool);
    log_->Add(line + Register(made, &made->core, "vb#", vertexBufferCount_));
    *buffer = made;
    return S_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer9** buffer, void* sharedHandle) {
    std::string line = "CreateIndexBuffer(" + to_string(length) + ", " + to_string(usage) + ", " +
                       to_string(format) + ", " + to_string(pool) + ") -> ";
    // Index buffers must be 16- or 32-bit.
    if (!buffer || sharedHandle || length == 0 || pool > D3DPOOL_SYSTEMMEM ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
        log_->Add(line + "null");
        if (buffer) *buffer = nullptr;
        return D3DERR_INVALIDCALL;
    }
    // Usage and pool are validated but not passed on to the buffer.
    auto* made = new RecordingIndexBuffer(log_, this, length, format);
    log_->Add(line + Register(made, &made->core, "ib#", indexBufferCount_));
    *buffer = made;
    return S_OK;
}

HRESULT RecordingDevice::SetFVF(DWORD fvf) {
    log_->Add("SetFVF(" + to_string(fvf) + ")");
    // Any value is accepted and read back unchanged.
    fvf_ = fvf;
    return S_OK;
}

HRESULT RecordingDevice::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = fvf_;
    return S_OK;
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    log_->Add("SetStreamSource(" + to_string(stream) + ", " + Name(buffer) + ", " + to_string(offset) + ", " +
              to_string(stride) + ")");
    // Only stream 0 exists; offset and stride are kept for CheckIndexedDraw.
    if (stream != 0) return D3DERR_INVALIDCALL;
    Rebind(stream_, buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return S_OK;
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    log_->Add("SetIndices(" + Name(buffer) + ")");
    // A null buffer unbinds the indices.
    Rebind(indices_, buffer);
    return S_OK;
}

// A draw that would read outside the bound buffers, or use an index outside
// the range the caller declared, fails as the debug runtime would make it.
HRESULT RecordingDevice::CheckIndexedDraw(INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                                          UINT startIndex, UINT indexCount) {
    // Needs both buffers bound, a nonzero stride and at least one index; an unsupported primitive
    // type gives indexCount 0 and so fails here.
    if (!stream_ || !indices_ || streamStride_ == 0 || indexCount == 0) return D3DERR_INVALIDCALL;
    const UINT indexBytes = indices_->GetFormat() == D3DFMT_INDEX32 ? 4 : 2;
    // Computed in 64 bits: 16-bit indices from startIndex 3 with 6 indices span bytes 6 to 18,
    // which must fit in the index buffer's size.
    const std::uint64_t first = std::uint64_t{startIndex} * indexBytes, bytes = std::uint64_t{indexCount} * indexBytes;
    if (first + bytes > indices_->GetSize()) return D3DERR_INVALIDCALL;
    void* data = nullptr;
    // Locks just the range used, so data points at entry startIndex; once locked, the lock is
    // released below however the loop ends.
    if (FAILED(indices_->Lock(static_cast<UINT>(first), static_cast<UINT>(bytes), &data, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    // Whole vertices the stream holds past its offset: 100 bytes, offset 4 and stride 32 give 3.
    // An offset past the end makes it negative, so every index fails.
    const std::int64_t vertexCapacity =
        (std::int64_t{stream_->GetSize()} - std::int64_t{streamOffset_}) / std::int64_t{streamStride_};
    HRESULT result = S_OK;
    for (UINT i = 0; i < indexCount && result == S_OK; ++i) {
        std::uint32_t index;
        if (indexBytes == 4) {
            // memcpy reads each index without assuming alignment.
            std::memcpy(&index, static_cast<BYTE*>(data) + i * 4, 4);
        } else {
            std::uint16_t small;
            std::memcpy(&small, static_cast<BYTE*>(data) + i * 2, 2);
            index = small;
        }
        const std::int64_t vertex = std::int64_t{baseVertexIndex} + index;
        // Each index must lie in [minVertexIndex, minVertexIndex + numVertices), and with the base
        // added must name a vertex the stream holds. With capacity 3, base 1 and index 2 give
        // vertex 3, which fails. The loop stops at the first failure.
        if (index < minVertexIndex || index >= std::uint64_t{minVertexIndex} + numVertices || vertex < 0 ||
            vertex >= vertexCapacity)
            result = D3DERR_INVALIDCALL;
    }
    indices_->Unlock();
    return result;
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                              UINT numVertices, UINT startIndex, UINT primitiveCount) {
    log_->Add("DrawIndexedPrimitive(" + to_string(type) + ", " + to_string(baseVertexIndex) + ", " +
              to_string(minVertexIndex) + ", " + to_string(numVertices) + ", " + to_string(startIndex) + ", " +
              to_string(primitiveCount) + ")");
    // Logged before validation, so rejected draws still show in the log.
    return CheckIndexedDraw(baseVertexIndex, minVertexIndex, numVertices, startIndex,
                            IndexCountFor(type, primitiveCount));
}

HRESULT RecordingDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                         UINT vertexStride) {
    log_->Add("DrawPrimitiveUP(" + to_string(type) + ", " + to_string(primitiveCount) + ", " +
              FormatPointer(vertexData, "data") + ", " + to_string(vertexStride) + ")");
    const UINT vertices = IndexCountFor(type, primitiveCount);
    if (!vertexData || vertexStride == 0 || vertices == 0) return D3DERR_INVALIDCALL;
    const BYTE* bytes = static_cast<const BYTE*>(vertexData);
    // Copies the caller's vertices, which are valid only during the call: 2 list triangles at
    // stride 24 copy 144 bytes.
    upVertices_.assign(bytes, bytes + std::size_t{vertices} * vertexStride);
    // Drawing from caller memory leaves stream 0 and the indices unbound.
    Rebind<IDirect3DVertexBuffer9>(stream_, nullptr);
    Rebind<IDirect3DIndexBuffer9>(indices_, nullptr);
    streamOffset_ = streamStride_ = 0;
    return S_OK;
}

}  // namespace platform::recording
