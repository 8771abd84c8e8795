/*
 * Implements the Direct3D 9 device over an OpenGL context that the creator hands in already
 * current. Create resolves the back buffer size and builds the GPU side: the pipeline, the back
 * buffer and the GL objects of every registered resource. State setters only record into state_
 * and set dirty_ bits. A draw makes the context current, starts the frame if needed and binds the
 * back buffer's framebuffer; PrepareDraw then lets the pipeline apply the dirty state before the
 * GL call. On context loss the GPU objects are dropped and resources keep their CPU copies; Reset
 * recreates the context if it died and rebuilds everything.
 */
#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <numbers>
#include <string>

#include "platform/gl/gl_device_impl.h"

namespace platform::gl {

namespace {

// A function-local static, so the hook exists on first use whatever the static initialisation
// order. There is one hook for the process, shared by every GL device.
std::function<void(IDirect3DDevice9*)>& PresentHook() {
    static std::function<void(IDirect3DDevice9*)> hook;
    return hook;
}

// Only triangle lists and strips get here (IsTriangleType filters the rest), so anything that is
// not a strip is drawn as a list.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
    return type == D3DPT_TRIANGLESTRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLES;
}

bool IsTriangleType(D3DPRIMITIVETYPE type) { return type == D3DPT_TRIANGLELIST || type == D3DPT_TRIANGLESTRIP; }

// For example, 4 triangles need 12 vertices as a list and 6 as a strip. The count is 64-bit so
// that primitives * 3 cannot wrap, even for a count near the top of UINT.
std::uint64_t VertexCountOf(D3DPRIMITIVETYPE type, UINT primitives) {
    return type == D3DPT_TRIANGLELIST ? std::uint64_t{primitives} * 3 : std::uint64_t{primitives} + 2;
}

// What LightEnable creates for an index that was never set.
constexpr D3DLIGHT9 kDefaultLight{D3DLIGHT_DIRECTIONAL,
                                  {1.0f, 1.0f, 1.0f, 0.0f},
                                  {0.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 0.0f},
                                  {0.0f, 0.0f, 1.0f},
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f,
                                  0.0f};

// Directional lights need no further checks. The range test is written as !(Range >= 0) so that a
// NaN range is rejected too. Spot lights also need 0 <= Theta <= Phi <= pi.
bool IsValidLight(const D3DLIGHT9& light) {
    switch (light.Type) {
    case D3DLIGHT_DIRECTIONAL: return true;
    case D3DLIGHT_POINT:
    case D3DLIGHT_SPOT: break;
    default: return false;
    }
    if (!(light.Range >= 0.0f) || light.Attenuation0 < 0.0f || light.Attenuation1 < 0.0f ||
        light.Attenuation2 < 0.0f)
        return false;
    if (light.Type == D3DLIGHT_SPOT)
        return light.Theta >= 0.0f && light.Theta <= light.Phi && light.Phi <= std::numbers::pi_v<float>;
    return true;
}

// A windowed back buffer of size 0 takes the window's client size.
bool ResolveBackBufferSize(GlContext& context, D3DPRESENT_PARAMETERS* params) {
    // The client size is read even for full-screen parameters, where it goes unused. The result is
    // false when either side is still 0, for example in a windowed request whose window has a
    // client height of 0.
    int width = 0, height = 0;
    context.ClientSize(&width, &height);
    if (params->Windowed && params->BackBufferWidth == 0) params->BackBufferWidth = static_cast<UINT>(width);
    if (params->Windowed && params->BackBufferHeight == 0) params->BackBufferHeight = static_cast<UINT>(height);
    return params->BackBufferWidth > 0 && params->BackBufferHeight > 0;
}

// Anything above this would be a caller's mistake, not a sprite batch.
constexpr std::uint64_t kMaxStreamedBytes = 64u << 20;

}  // namespace

// ---------------------------------------------------------------- lifetime

HRESULT GlDevice::Create(std::unique_ptr<GlContext> context, D3DPRESENT_PARAMETERS* params,
                         IDirect3DDevice9** device) {
    if (!context || !params || !device) return D3DERR_INVALIDCALL;
    // Works on a copy, so the caller's parameters change only when the device is actually made.
    D3DPRESENT_PARAMETERS resolved = *params;
    if (!ResolveBackBufferSize(*context, &resolved)) return D3DERR_INVALIDCALL;
    GlDevice* created = nullptr;
    // The only exception caught is bad_alloc from new, which becomes E_OUTOFMEMORY.
    try {
        created = new GlDevice(std::move(context), resolved);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    std::string error;
    // If the GPU objects cannot be built, the half-made device goes back through Release rather
    // than being handed out, and the caller gets D3DERR_NOTAVAILABLE with the reason printed to
    // stderr.
    if (!created->BuildGpuObjects(&error)) {
        std::fprintf(stderr, "Direct3D on OpenGL: cannot set up the device: %s\n", error.c_str());
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }
    params->BackBufferWidth = resolved.BackBufferWidth;
    params->BackBufferHeight = resolved.BackBufferHeight;
    *device = created;
    return S_OK;
}

GlDevice::GlDevice(std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& params)
    : shared_(std::make_shared<DeviceShared>()),
      context_(std::move(context)),
      pipeline_(*shared_),
      params_(params),
      state_(DefaultDeviceState(params.BackBufferWidth, params.BackBufferHeight, params.EnableAutoDepthStencil)) {
    // Resources reach the context through the shared block. The destructor nulls this pointer
    // again, because resources can outlive the device.
    shared_->context = context_.get();
    // This runs in the constructor because the context handed in is already current. Reset
    // installs the debug output again after recreating a lost context.
    InstallDebugOutput();
    ApplySwapInterval();
}

GlDevice::~GlDevice() {
    // Releases the device's references to the bound texture, stream and index buffer. After that,
    // GL names are deleted only if the context is alive and can be made current; otherwise they
    // are abandoned.
    UnbindResources();
    DropGpuObjects(!contextDead_ && context_->MakeCurrent());
    // Resources that outlive the device keep their CPU copies only.
    shared_->context = nullptr;
}

bool GlDevice::CreateBackBuffer() {
    int width = 0, height = 0;
    context_->DrawableSize(&width, &height);
    // Clearing frameStarted_ makes the next draw run FollowDrawable against the new back buffer.
    frameStarted_ = false;
    // Alpha is asked for only with D3DFMT_A8R8G8B8; any other format gets a colour buffer whose
    // alpha is held at 1 where the window has alpha.
    return backBuffer_.Create(shared_->cache, shared_->counters, params_.BackBufferWidth, params_.BackBufferHeight,
                              params_.EnableAutoDepthStencil, params_.BackBufferFormat == D3DFMT_A8R8G8B8,
                              shared_->clipControl, width, height, windowCurrent_);
}

bool GlDevice::BuildGpuObjects(std::string* error) {
    // The GL state of a fresh or recreated context is unknown, so nothing the cache remembers can
    // be trusted.
    shared_->cache.Invalidate();
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &shared_->maxTextureSize);
    shared_->clipControl = HasClipControl();
    // Build order is pipeline first, then back buffer. If the back buffer fails, the pipeline is
    // dropped again, so a failure leaves no half-built GPU side.
    if (!pipeline_.Build(error)) return false;
    if (!CreateBackBuffer()) {
        *error = "no framebuffer of " + std::to_string(params_.BackBufferWidth) + " x " +
                 std::to_string(params_.BackBufferHeight);
        pipeline_.Drop(true);
        return false;
    }
    // gpuReady is set before the resources create their GL objects.
    shared_->gpuReady = true;
    for (GpuResource* resource : shared_->resources) resource->CreateGpuObjects();
    // Every state must be sent again to the new GL objects on the next PrepareDraw.
    dirty_ = kDirtyAll;
    return true;
}

void GlDevice::DropGpuObjects(bool contextAlive) {
    // Resources go first, the back buffer last. Afterwards gpuReady is false, and the cache is
    // invalidated because the bindings it remembers name deleted or abandoned objects.
    for (GpuResource* resource : shared_->resources) resource->DestroyGpuObjects(contextAlive);
    shared_->texturePool.Drop(contextAlive);
    pipeline_.Drop(contextAlive);
    readBack_.Drop(contextAlive);
    backBuffer_.Drop(shared_->cache, contextAlive);
    shared_->gpuReady = false;
    shared_->cache.Invalidate();
}

// ------------------------------------------------------ presentation, loss

void GlDevice::CheckForContextLoss() {
    // Only contexts that report resets are polled. An already lost device is not polled again, and
    // neither is a context that cannot be made current.
    if (lost_ || !context_->ReportsResets() || !context_->MakeCurrent()) return;
    if (glGetGraphicsResetStatus() == GL_NO_ERROR) return;
    // contextDead_ makes Reset recreate the context. The drop passes false because the old
    // context's names mean nothing any more.
    lost_ = true;
    contextDead_ = true;
    DropGpuObjects(false);
}

HRESULT GlDevice::TestCooperativeLevel() {
    CheckForContextLoss();
    if (!lost_) return S_OK;
    // While simulated failed resets remain, the device answers DEVICELOST (not yet resettable).
    // After that it answers DEVICENOTRESET, which asks the caller to Reset.
    return failedResetsLeft_ > 0 ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

HRESULT GlDevice::Present(const RECT*, const RECT*, HWND, const void*) {
    CheckForContextLoss();
    if (lost_) return D3DERR_DEVICELOST;
    if (!shared_->gpuReady || !context_->MakeCurrent()) return D3DERR_DEVICELOST;
    int width = 0, height = 0;
    context_->DrawableSize(&width, &height);
    // This has to come before the hook: if the window was resized mid-frame, the frame moves into
    // a framebuffer object first, so the hook sees it wherever the back buffer now lives.
    backBuffer_.LeaveWindowIfResized(shared_->cache, width, height);
    if (auto& hook = PresentHook()) hook(this);
    // Show stretches the framebuffer object onto the drawable and does nothing while the back
    // buffer is the window itself.
    backBuffer_.Show(shared_->cache, width, height);
    context_->SwapBuffers();
    // The next draw starts a new frame, and FollowDrawable may move the back buffer then. After a
    // swap the driver knows the window's size, so the back buffer may move back into the window.
    frameStarted_ = false;
    windowCurrent_ = true;
    // The variants a frame needed are built by its end.
    pipeline_.ReleaseCompiler();
    return S_OK;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    CheckForContextLoss();
    // For example, after SimulateLoss(2) the first two Resets return DEVICELOST and the third
    // rebuilds the device.
    if (failedResetsLeft_ > 0) {
        --failedResetsLeft_;
        return D3DERR_DEVICELOST;
    }
    if (contextDead_) {
        if (!context_->Recreate()) return D3DERR_DEVICELOST;
        contextDead_ = false;
        InstallDebugOutput();
    }
    if (!context_->MakeCurrent()) return D3DERR_DEVICELOST;
    D3DPRESENT_PARAMETERS resolved = *params;
    if (!ResolveBackBufferSize(*context_, &resolved)) return D3DERR_INVALIDCALL;

    // Bindings are cleared through the setters, so the references they hold are released before
    // the GPU objects change.
    UnbindResources();
    // A driver may learn the window's size only at a swap (Mesa's software
    // rasteriser does): a back buffer of a new size stays out of the window
    // until the next one.
    if (resolved.BackBufferWidth != params_.BackBufferWidth || resolved.BackBufferHeight != params_.BackBufferHeight)
        windowCurrent_ = false;
    params_ = resolved;
    std::string error;
    // A device that was not lost still has its GPU objects, and only the back buffer is rebuilt
    // for the new size. A lost device rebuilds everything. Either failure leaves gpuReady false.
    if (shared_->gpuReady) {
        if (!CreateBackBuffer()) {
            error = "no framebuffer of that size";
            DropGpuObjects(true);
        }
    } else {
        BuildGpuObjects(&error);
    }
    if (!shared_->gpuReady) {
        std::fprintf(stderr, "Direct3D on OpenGL: reset failed: %s\n", error.c_str());
        // A failed reset leaves the device lost, so the caller will try again.
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    // The resolved sizes are written back only on success, as Create does.
    params->BackBufferWidth = resolved.BackBufferWidth;
    params->BackBufferHeight = resolved.BackBufferHeight;
    ApplySwapInterval();
    RestoreDefaultState();
    lost_ = false;
    return S_OK;
}

void GlDevice::ApplySwapInterval() {
    // Only D3DPRESENT_INTERVAL_IMMEDIATE turns off waiting for the vertical blank; every other
    // value, including the default, waits.
    context_->SetSwapInterval(params_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
}

void GlDevice::SimulateLoss(int failedResets) {
    // Negative counts count as 0. Calling this on a device that is already lost only updates the
    // count.
    failedResetsLeft_ = std::max(failedResets, 0);
    if (lost_) return;
    lost_ = true;
    // The context stays alive, so names are deleted properly. Reset then finds gpuReady false and
    // rebuilds everything.
    if (shared_->gpuReady && context_->MakeCurrent()) DropGpuObjects(true);
}

bool GlDevice::ReadBack(std::vector<std::uint8_t>& rgba, int& width, int& height) {
    if (lost_ || !shared_->gpuReady || !context_->MakeCurrent()) return false;
    // Read yields RGBA8 rows top row first, wherever the back buffer currently lives.
    backBuffer_.Read(shared_->cache, rgba);
    width = static_cast<int>(backBuffer_.Width());
    height = static_cast<int>(backBuffer_.Height());
    return true;
}

bool GlDevice::StartCopy() {
    if (lost_ || !shared_->gpuReady || !context_->MakeCurrent()) return false;
    // This is the first half of a two-step copy. TakeCopy hands the rows to the callback later,
    // under the same checks.
    return readBack_.Start(shared_->cache, backBuffer_);
}

bool GlDevice::TakeCopy(const std::function<void(const BackBufferRows&)>& use) {
    if (lost_ || !shared_->gpuReady || !context_->MakeCurrent()) return false;
    return readBack_.Take(use);
}

// ------------------------------------------------------------------- state

void GlDevice::UnbindResources() {
    // Going through the setters releases each reference, and null is accepted for every binding.
    SetTexture(0, nullptr);
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
}

void GlDevice::RestoreDefaultState() {
    // As Direct3D's Reset: every state back to its default, lights gone.
    state_ = DefaultDeviceState(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
    dirty_ = kDirtyAll;
    // A Reset also ends any open BeginScene.
    inScene_ = false;
}

HRESULT GlDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (!IsRenderState(state)) return D3DERR_INVALIDCALL;
    DWORD& slot = state_.render[state];
    // An unchanged value sets no dirty bits, so the pipeline does not resend state that has not
    // moved.
    if (slot == value) return S_OK;
    slot = value;
    dirty_ |= DirtyBitsOfRenderState(state);
    return S_OK;
}

HRESULT GlDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || !IsRenderState(state)) return D3DERR_INVALIDCALL;
    *value = state_.render[state];
    return S_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= kSamplerCount || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    state_.sampler[sampler][type] = value;
    // Only sampler 0 marks state dirty, because only stage 0 draws. Other samplers are just stored
    // for GetSamplerState.
    if (sampler == 0) dirty_ |= kDirtySampler;
    return S_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= kSamplerCount || !IsSamplerState(type)) return D3DERR_INVALIDCALL;
    *value = state_.sampler[sampler][type];
    return S_OK;
}

HRESULT GlDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= kStageCount || !IsStageState(type)) return D3DERR_INVALIDCALL;
    // Stored for GetTextureStageState only; no dirty bit is set.
    state_.stage[stage][type] = value;
    return S_OK;
}

HRESULT GlDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= kStageCount || !IsStageState(type)) return D3DERR_INVALIDCALL;
    *value = state_.stage[stage][type];
    return S_OK;
}

HRESULT GlDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    // Only world, view and projection are kept; any other transform type is rejected.
    switch (state) {
    case D3DTS_WORLD: state_.world = *matrix; break;
    case D3DTS_VIEW:
        state_.view = *matrix;
        dirty_ |= kDirtyLights;  // lights are lit in view space
        break;
    case D3DTS_PROJECTION: state_.projection = *matrix; break;
    default: return D3DERR_INVALIDCALL;
    }
    dirty_ |= kDirtyTransforms;
    return S_OK;
}

HRESULT GlDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD: *matrix = state_.world; return S_OK;
    case D3DTS_VIEW: *matrix = state_.view; return S_OK;
    case D3DTS_PROJECTION: *matrix = state_.projection; return S_OK;
    default: return D3DERR_INVALIDCALL;
    }
}

HRESULT GlDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& vp = *viewport;
    // The bounds are compared by subtraction so they cannot wrap: X <= width is tested first, so
    // width - X is never negative. For example, with a back buffer 640 wide, X 600 and Width 50
    // give 50 <= 40, which is false, so the call is rejected.
    bool inside = vp.Width > 0 && vp.Height > 0 && vp.X <= params_.BackBufferWidth &&
                  vp.Width <= params_.BackBufferWidth - vp.X && vp.Y <= params_.BackBufferHeight &&
                  vp.Height <= params_.BackBufferHeight - vp.Y;
    // Both depths must lie in [0, 1], but MinZ greater than MaxZ is not rejected.
    bool depthOk = vp.MinZ >= 0.0f && vp.MinZ <= 1.0f && vp.MaxZ >= 0.0f && vp.MaxZ <= 1.0f;
    if (!inside || !depthOk) return D3DERR_INVALIDCALL;
    state_.viewport = vp;
    dirty_ |= kDirtyViewport;
    return S_OK;
}

HRESULT GlDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return S_OK;
}

HRESULT GlDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    if (!light || !IsValidLight(*light)) return D3DERR_INVALIDCALL;
    // A new entry starts disabled. An existing entry keeps its enabled flag, and only its light is
    // replaced.
    auto [entry, added] = state_.lights.try_emplace(index, LightEntry{*light, false});
    if (!added) entry->second.light = *light;
    dirty_ |= kDirtyLights;
    return S_OK;
}

HRESULT GlDevice::GetLight(DWORD index, D3DLIGHT9* light) {
    auto entry = state_.lights.find(index);
    if (!light || entry == state_.lights.end()) return D3DERR_INVALIDCALL;
    *light = entry->second.light;
    return S_OK;
}

HRESULT GlDevice::LightEnable(DWORD index, BOOL enable) {
    auto entry = state_.lights.find(index);
    bool wasEnabled = entry != state_.lights.end() && entry->second.enabled;
    // The count is taken only when a disabled or unknown light is switched on, so enabling an
    // already enabled light never fails at the limit, and disabling never fails.
    if (enable && !wasEnabled) {
        auto enabled = std::count_if(state_.lights.begin(), state_.lights.end(),
                                     [](const auto& light) { return light.second.enabled; });
        if (enabled >= kMaxLights) return D3DERR_INVALIDCALL;
    }
    // An unknown index gets an entry holding kDefaultLight even when it is being disabled. For
    // example, LightEnable(5, FALSE) makes GetLight(5) succeed afterwards.
    if (entry == state_.lights.end()) entry = state_.lights.emplace(index, LightEntry{kDefaultLight, false}).first;
    entry->second.enabled = enable != FALSE;
    dirty_ |= kDirtyLights;
    return S_OK;
}

HRESULT GlDevice::GetLightEnable(DWORD index, BOOL* enable) {
    auto entry = state_.lights.find(index);
    if (!enable || entry == state_.lights.end()) return D3DERR_INVALIDCALL;
    *enable = entry->second.enabled ? TRUE : FALSE;
    return S_OK;
}

HRESULT GlDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    state_.material = *material;
    dirty_ |= kDirtyMaterial;
    return S_OK;
}

HRESULT GlDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.material;
    return S_OK;
}

// --------------------------------------------------------------- resources

bool GlDevice::Owns(const GlTexture* texture) const { return texture && texture->Owner() == shared_.get(); }

HRESULT GlDevice::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    // Other stages accept only null, so unbinding there always succeeds.
    if (stage != 0) return texture ? D3DERR_INVALIDCALL : S_OK;  // only stage 0 draws
    // dynamic_cast gives null for textures of another implementation. Owns also rejects textures
    // made by another GL device.
    auto* ours = dynamic_cast<GlTexture*>(texture);
    if (texture && !Owns(ours)) return D3DERR_INVALIDCALL;
    // AddRef comes before Release, so setting the texture already bound never drops its last
    // reference.
    if (ours) ours->AddRef();
    if (texture_) texture_->Release();
    texture_ = ours;
    return S_OK;
}

HRESULT GlDevice::GetTexture(DWORD stage, IDirect3DTexture9** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = stage == 0 ? texture_ : nullptr;
    // The caller gets its own reference, which it must release.
    if (*texture) (*texture)->AddRef();
    return S_OK;
}

HRESULT GlDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, void*) {
    return GlTexture::Create(shared_, width, height, levels, usage, format, pool, texture);
}

HRESULT GlDevice::CreateTextureSharing(IDirect3DTexture9* source, IDirect3DTexture9** texture) {
    auto* ours = dynamic_cast<GlTexture*>(source);
    if (!Owns(ours)) return D3DERR_INVALIDCALL;
    return GlTexture::CreateSharing(*ours, texture);
}

HRESULT GlDevice::FillTextureFromRows(IDirect3DTexture9* texture, const BYTE* top, INT pitch) {
    auto* ours = dynamic_cast<GlTexture*>(texture);
    if (!Owns(ours)) return D3DERR_INVALIDCALL;
    return ours->FillFromRows(top, pitch);
}

void GlDevice::OfferStorage(IDirect3DTexture9* outgoing, Rows rows) {
    auto* ours = dynamic_cast<GlTexture*>(outgoing);
    // A texture that is not this device's, or null, withdraws any offer. The same-rows flag can
    // only be true while there is an offer.
    shared_->storageOffer = Owns(ours) ? ours : nullptr;
    shared_->offerHasSameRows = shared_->storageOffer != nullptr && rows == Rows::kSameAsOutgoing;
}

HRESULT GlDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, void*) {
    return GlVertexBuffer::Create(shared_, length, usage, fvf, pool, buffer);
}

HRESULT GlDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL,
                                    IDirect3DIndexBuffer9** buffer, void*) {
    // The pool argument plays no part in index buffers.
    return GlIndexBuffer::Create(shared_, length, usage, format, buffer);
}

HRESULT GlDevice::SetFVF(DWORD fvf) {
    // The format is not checked here; ParseFvf judges it at draw time, and draws reject an invalid
    // layout.
    state_.fvf = fvf;
    return S_OK;
}

HRESULT GlDevice::GetFVF(DWORD* fvf) {
    if (!fvf) return D3DERR_INVALIDCALL;
    *fvf = state_.fvf;
    return S_OK;
}

HRESULT GlDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream != 0) return D3DERR_INVALIDCALL;
    auto* ours = dynamic_cast<GlVertexBuffer*>(buffer);
    // An offset equal to the buffer's size is allowed and leaves no vertices to draw, while a
    // larger offset is rejected. This keeps size - offset from wrapping in DrawIndexedPrimitive.
    if (buffer && (!ours || ours->Owner() != shared_.get() || offset > ours->GetSize())) return D3DERR_INVALIDCALL;
    if (ours) ours->AddRef();
    if (stream_) stream_->Release();
    stream_ = ours;
    // A null buffer also resets offset and stride to 0.
    streamOffset_ = ours ? offset : 0;
    streamStride_ = ours ? stride : 0;
    return S_OK;
}

HRESULT GlDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    auto* ours = dynamic_cast<GlIndexBuffer*>(buffer);
    if (buffer && (!ours || ours->Owner() != shared_.get())) return D3DERR_INVALIDCALL;
    if (ours) ours->AddRef();
    if (indices_) indices_->Release();
    indices_ = ours;
    return S_OK;
}

// ------------------------------------------------------------------ drawing

bool GlDevice::BeginGpuDraw() {
    // False means nothing may be drawn: the device is lost, not built, or its context cannot be
    // made current. Draw calls then return S_OK and drop the work silently.
    if (lost_ || !shared_->gpuReady || !context_->MakeCurrent()) return false;
    if (!frameStarted_) StartFrame();
    // The framebuffer is 0 while the back buffer is the window.
    shared_->cache.BindFramebuffer(backBuffer_.Framebuffer());
    return true;
}

void GlDevice::StartFrame() {
    frameStarted_ = true;
    int width = 0, height = 0;
    context_->DrawableSize(&width, &height);
    // The back buffer moves between window and framebuffer object only here, before anything of
    // the frame is drawn, so nothing has to be copied.
    backBuffer_.FollowDrawable(shared_->cache, width, height, windowCurrent_);
}

bool GlDevice::PrepareDraw(const VertexLayout& layout) {
    // The texture's GL name, or 0 when no texture is bound.
    GLuint texture = texture_ ? texture_->Prepare() : 0;
    RenderTarget target{backBuffer_.Height(), backBuffer_.HasDepth(), backBuffer_.TopRowFirst(),
                        backBuffer_.HoldsAlphaOpaque()};
    if (!pipeline_.Prepare(state_, dirty_, layout, texture, texture_ && texture_->RowsBottomUp(), target))
        return false;
    // The dirty bits are cleared only after the pipeline accepts the state, so a failed prepare
    // resends everything next time.
    dirty_ = 0;
    return true;
}

HRESULT GlDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    // Stencil clears are always rejected. Depth clears are rejected when no automatic depth buffer
    // was asked for.
    if ((flags & D3DCLEAR_STENCIL) || ((flags & D3DCLEAR_ZBUFFER) && !params_.EnableAutoDepthStencil))
        return D3DERR_INVALIDCALL;  // there is no stencil, and maybe no depth buffer
    // A device that cannot draw, for example a lost one, still reports success, as the draw calls
    // do.
    if (!BeginGpuDraw()) return S_OK;
    GLbitfield mask = 0;
    GlStateCache& cache = shared_->cache;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        cache.ColorMask(true, true, true, true);  // Direct3D's Clear ignores the write mask
        // For example, 0x80FF4000 gives r 1.0, g 64/255 and b 0, with alpha 128/255, unless the
        // buffer holds alpha at 1.
        const float alpha = backBuffer_.HoldsAlphaOpaque() ? 1.0f : static_cast<float>(color >> 24) / 255.0f;
        cache.ClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                         alpha);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        cache.DepthMask(true);
        // Out-of-range depth values are clamped into [0, 1] rather than rejected.
        cache.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        if (backBuffer_.HasStencil()) {
            mask |= GL_STENCIL_BUFFER_BIT;  // nothing uses it; a whole clear is the fast one
        }
    }
    // Flags without target or depth clear nothing, and no state is changed.
    if (mask == 0) return S_OK;
    dirty_ |= kDirtyRaster;  // masks and scissor were changed for the clear

    // Clear covers the viewport, or the given rectangles inside it. The
    // scissor box is in GL's window coordinates, whose row 0 is the top row
    // only in a framebuffer object drawn top row first; a rectangle that covers
    // the whole back buffer needs none, and the rasteriser clears fastest
    // without one.
    const D3DVIEWPORT9& vp = state_.viewport;
    const auto targetWidth = static_cast<LONG>(backBuffer_.Width());
    const auto targetHeight = static_cast<LONG>(backBuffer_.Height());
    auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
        // Each rectangle is cut down to the viewport. For example, on a 640x480 back buffer with a
        // full viewport, the rectangle (100, 50, 300, 200) gets a scissor of x 100, width 200 and
        // height 150, with y 50 when the rows are top row first and 480 - 200 = 280 otherwise.
        LONG left = std::max<LONG>(x1, static_cast<LONG>(vp.X));
        LONG top = std::max<LONG>(y1, static_cast<LONG>(vp.Y));
        LONG right = std::min<LONG>(x2, static_cast<LONG>(vp.X + vp.Width));
        LONG bottom = std::min<LONG>(y2, static_cast<LONG>(vp.Y + vp.Height));
        // Empty or inverted rectangles, and those wholly outside the viewport, are skipped.
        if (left >= right || top >= bottom) return;
        bool whole = left == 0 && top == 0 && right == targetWidth && bottom == targetHeight;
        cache.Enable(GL_SCISSOR_TEST, !whole);
        if (!whole)
            cache.Scissor(left, backBuffer_.TopRowFirst() ? top : targetHeight - bottom, right - left, bottom - top);
        GL_CALL(glClear(mask));
    };
    // With no rectangles, the whole viewport is cleared.
    if (count == 0) {
        clearRect(static_cast<LONG>(vp.X), static_cast<LONG>(vp.Y), static_cast<LONG>(vp.X + vp.Width),
                  static_cast<LONG>(vp.Y + vp.Height));
    } else {
        for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    }
    return S_OK;
}

HRESULT GlDevice::BeginScene() {
    // Scenes only track nesting: BeginScene inside a scene and EndScene outside one fail, but
    // nothing here stops drawing outside a scene.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return S_OK;
}

// With culling off, a closed mesh hides its back faces behind its front
// faces. Drawn in index order, a back face that comes before the faces in
// front of it is shaded and then painted over. Drawn front faces first (each
// half in index order), every hidden fragment fails the depth test before the
// shader runs: the software rasteriser tests depth early when the shader
// neither discards nor writes depth. Only the order of the draw's own faces
// changes, so the picture can differ only where one of its front faces and
// one of its back faces meet at exactly the same depth. Indexed draws whose
// geometry has no front and back face that can tie over an area
// (gl_face_ties.h; decided once for a mesh's buffers) go front faces first;
// there the difference is at most a pixel on a silhouette edge, where the
// back face, now drawn last, keeps it. Other draws keep index order.
bool GlDevice::FrontFacesFirstPays() const {
    // Every condition must hold, including a back buffer with a depth buffer. Each one keeps the
    // two-pass order from showing except at depth ties: with blending or alpha testing, the order
    // of faces would show, and a cull mode other than none already drops one half.
    const auto& render = state_.render;
    return backBuffer_.HasDepth() && render[D3DRS_ZENABLE] != D3DZB_FALSE && render[D3DRS_ZWRITEENABLE] != FALSE &&
           render[D3DRS_ZFUNC] == D3DCMP_LESSEQUAL && render[D3DRS_CULLMODE] == D3DCULL_NONE &&
           render[D3DRS_ALPHABLENDENABLE] == FALSE && render[D3DRS_ALPHATESTENABLE] == FALSE &&
           render[D3DRS_FILLMODE] == D3DFILL_SOLID;
}

template <typename Draw>
void GlDevice::IssueDraw(Draw draw, const GlIndexBuffer::DrawSource* source) {
    // A single draw happens without an index source (pre-transformed or user-memory draws), when
    // the state rules the split out, or when the index buffer says its faces can tie.
    if (!source || !FrontFacesFirstPays() || !indices_->FrontFacesFirstKeepsPicture(*source)) {
        draw();
        ++shared_->counters.draws;
        return;
    }
    GlStateCache& cache = shared_->cache;
    // The first pass culls back faces, so only front faces are drawn; the second pass culls front
    // faces, so the back faces come last.
    cache.Enable(GL_CULL_FACE, true);
    cache.CullFace(GL_BACK);
    draw();
    cache.CullFace(GL_FRONT);
    draw();
    shared_->counters.draws += 2;
    // The cull state is left changed here; marking it dirty makes the next PrepareDraw restore
    // culling from the render state.
    dirty_ |= kDirtyRaster;  // culling goes back to what the state says
}

HRESULT GlDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT, UINT, UINT startIndex,
                                       UINT primitiveCount) {
    // The minimum-vertex and vertex-count arguments are ignored: the vertex range comes from the
    // indices themselves.
    if (!IsTriangleType(type) || !stream_ || !indices_) return D3DERR_INVALIDCALL;
    VertexLayout layout = ParseFvf(state_.fvf);
    // A stride of 0 means the format's own vertex size.
    UINT stride = streamStride_ ? streamStride_ : layout.size;
    if (!layout.valid || stride < layout.size) return D3DERR_INVALIDCALL;
    // An empty draw still passes the checks above before it reports success.
    if (primitiveCount == 0) return S_OK;

    // Every index the draw reads must lie in the index buffer, and every
    // vertex it names in the vertex buffer: GL would read past them.
    std::uint64_t indexCount = VertexCountOf(type, primitiveCount);
    UINT indexSize = indices_->IndexSize();
    // For example, with 16-bit indices, startIndex 10 and 4 listed triangles need (10 + 12) * 2 =
    // 44 bytes of index buffer.
    if ((std::uint64_t{startIndex} + indexCount) * indexSize > indices_->GetSize()) return D3DERR_INVALIDCALL;
    // For example, 1000 bytes, an offset of 40 and a stride of 32 give 30 vertices, so base plus
    // every index must lie in 0..29. SetStreamSource keeps the offset within the size, so the
    // subtraction does not wrap.
    std::int64_t vertexCount = (stream_->GetSize() - streamOffset_) / stride;
    auto fits = [&](std::uint32_t lowest, std::uint32_t highest) {
        return baseVertexIndex + std::int64_t{lowest} >= 0 && baseVertexIndex + std::int64_t{highest} < vertexCount;
    };
    std::uint32_t lowest = 0, highest = 0;
    // The buffer-wide range is checked first. Only if that fails are the draw's own indices
    // scanned, so a draw that uses part of the buffer can still pass.
    indices_->WholeRange(&lowest, &highest);
    if (!fits(lowest, highest)) {
        indices_->ScanRange(startIndex, static_cast<UINT>(indexCount), &lowest, &highest);
        if (!fits(lowest, highest)) return D3DERR_INVALIDCALL;
    }

    if (!BeginGpuDraw()) return S_OK;
    if (!PrepareDraw(layout)) return S_OK;
    // Vertex and index bindings are made after PrepareDraw, and only when the device can draw.
    pipeline_.BindVertices(stream_->Name(), streamOffset_, stride, state_.fvf, layout);
    shared_->cache.BindElementBuffer(indices_->Name());
    // Positions of pre-transformed vertices are no mesh's: index order.
    const GlIndexBuffer::DrawSource source{stream_,       stream_->Store().Version(), streamOffset_,
                                           stride,        baseVertexIndex,            startIndex,
                                           static_cast<UINT>(indexCount), type == D3DPT_TRIANGLESTRIP};
    // The element offset is in bytes: startIndex times the index size.
    IssueDraw([&] {
        GL_CALL(glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(indexCount),
                                         indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                         reinterpret_cast<const void*>(std::uintptr_t{startIndex} * indexSize),
                                         baseVertexIndex));
    }, layout.pretransformed ? nullptr : &source);
    return S_OK;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                  UINT vertexStride) {
    VertexLayout layout = ParseFvf(state_.fvf);
    if (!IsTriangleType(type) || !vertexData || !layout.valid || vertexStride < layout.size)
        return D3DERR_INVALIDCALL;
    std::uint64_t vertexCount = VertexCountOf(type, primitiveCount);
    std::uint64_t bytes = vertexCount * vertexStride;
    // Bytes are computed in 64 bits, so a huge count or stride is rejected here instead of
    // wrapping.
    if (bytes > kMaxStreamedBytes) return D3DERR_INVALIDCALL;
    if (primitiveCount > 0 && BeginGpuDraw() && PrepareDraw(layout)) {
        // Returns the index of the first streamed vertex within the pipeline's stream buffer, and
        // glDrawArrays starts from there.
        GLint first = pipeline_.StreamVertices(vertexData, static_cast<std::size_t>(bytes), vertexStride,
                                               state_.fvf, layout);
        IssueDraw([&] { GL_CALL(glDrawArrays(PrimitiveMode(type), first, static_cast<GLsizei>(vertexCount))); },
                  nullptr);
    }
    // As Direct3D does: a draw from caller memory leaves no stream or indices.
    SetStreamSource(0, nullptr, 0, 0);
    SetIndices(nullptr);
    return S_OK;
}

// ------------------------------------------------------------------ extras

namespace {
// Null for a device of another implementation, so each extra below then does nothing or reports
// false or null.
GlDevice* AsGlDevice(IDirect3DDevice9* device) { return dynamic_cast<GlDevice*>(device); }
}  // namespace

const Counters* CountersOf(IDirect3DDevice9* device) {
    GlDevice* gl = AsGlDevice(device);
    return gl ? &gl->GetCounters() : nullptr;
}

// An empty function removes the hook, since Present calls it only when it is set.
void SetPresentHook(std::function<void(IDirect3DDevice9*)> hook) { PresentHook() = std::move(hook); }

bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, int& width, int& height) {
    GlDevice* gl = AsGlDevice(device);
    return gl && gl->ReadBack(rgba, width, height);
}

bool StartBackBufferCopy(IDirect3DDevice9* device) {
    GlDevice* gl = AsGlDevice(device);
    return gl && gl->StartCopy();
}

bool TakeBackBufferCopy(IDirect3DDevice9* device, const std::function<void(const BackBufferRows&)>& use) {
    GlDevice* gl = AsGlDevice(device);
    return gl && gl->TakeCopy(use);
}

void SimulateDeviceLoss(IDirect3DDevice9* device, int failedResets) {
    // Does nothing for devices that are not GL devices.
    if (GlDevice* gl = AsGlDevice(device)) gl->SimulateLoss(failedResets);
}

}  // namespace platform::gl
