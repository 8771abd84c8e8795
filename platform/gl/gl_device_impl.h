// The GL device object itself (the public extras are in gl_device.h).
//
// It is handed a ready GL context and does only GL: no window system calls.
// All GL objects are built by BuildGpuObjects and dropped by
// DropGpuObjects, so creation, a lost context and Reset share one road.
#pragma once

#include <memory>
#include <string>

#include "platform/d3d9.h"
#include "platform/gl/gl_back_buffer.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_pipeline.h"
#include "platform/gl/gl_read_back.h"
#include "platform/gl/gl_resources.h"
#include "platform/ref_counted.h"
#include "platform/texture_handover.h"
#include "platform/texture_sharing.h"
#include "platform/texture_upload.h"

namespace platform::gl {

class GlDevice final : public RefCounted<IDirect3DDevice9>, public TextureSharing, public TextureUpload,
                       public TextureHandover {
public:
    // Takes the context (current on this thread); fills in a windowed back
    // buffer size of 0 from the window. D3DERR_NOTAVAILABLE, with the reason
    // on stderr, when the GL objects cannot be made.
    static HRESULT Create(std::unique_ptr<GlContext> context, D3DPRESENT_PARAMETERS* params,
                          IDirect3DDevice9** device);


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
    HRESULT GetTexture(DWORD stage, IDirect3DTexture9** texture) override;

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, void* sharedHandle) override;
    HRESULT CreateTextureSharing(IDirect3DTexture9* source, IDirect3DTexture9** texture) override;
    HRESULT FillTextureFromRows(IDirect3DTexture9* texture, const BYTE* top, INT pitch) override;
    void OfferStorage(IDirect3DTexture9* outgoing, Rows rows) override;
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

    // The extras of gl_device.h.
    const Counters& GetCounters() const { return shared_->counters; }
    bool ReadBack(std::vector<std::uint8_t>& rgba, int& width, int& height);
    bool StartCopy();
    bool TakeCopy(const std::function<void(const BackBufferRows&)>& use);
    void SimulateLoss(int failedResets);

private:
    GlDevice(std::unique_ptr<GlContext> context, const D3DPRESENT_PARAMETERS& params);
    ~GlDevice();

    bool BuildGpuObjects(std::string* error);
    // The back buffer for params_, in the window when its drawable fits.
    bool CreateBackBuffer();
    void DropGpuObjects(bool contextAlive);
    // Notices a GPU reset the driver reports; the device is lost from then on.
    void CheckForContextLoss();
    // True when drawing may go ahead: not lost, GL objects there, the back
    // buffer bound. The first of a frame starts it.
    bool BeginGpuDraw();
    // Puts the back buffer where the window's drawable has room for it.
    void StartFrame();
    // Brings the pipeline up to date for a draw; false when it cannot draw.
    bool PrepareDraw(const VertexLayout& layout);
    // The state lets a draw go front faces first with the same result
    // wherever a pixel is decided by depth (see IssueDraw).
    bool FrontFacesFirstPays() const;
    // Makes a draw the state has been prepared for, front faces first where
    // that pays and keeps the picture; counts what reaches GL. source: where
    // an indexed draw's triangles come from, null for others.
    template <typename Draw>
    void IssueDraw(Draw draw, const GlIndexBuffer::DrawSource* source);
    void ApplySwapInterval();
    void UnbindResources();
    void RestoreDefaultState();
    bool Owns(const GlTexture* texture) const;

    std::shared_ptr<DeviceShared> shared_;
    std::unique_ptr<GlContext> context_;
    Pipeline pipeline_;
    BackBuffer backBuffer_;
    ReadBackQueue readBack_;
    D3DPRESENT_PARAMETERS params_;
    DeviceState state_;
    unsigned dirty_ = kDirtyAll;
    bool inScene_ = false;

    GlTexture* texture_ = nullptr;
    GlVertexBuffer* stream_ = nullptr;
    UINT streamOffset_ = 0;
    UINT streamStride_ = 0;
    GlIndexBuffer* indices_ = nullptr;

    // Something was drawn since the last Present (or Reset).
    bool frameStarted_ = false;
    // The driver's buffers for the window have the window's size: true from
    // the context's first use on the window and after every swap.
    bool windowCurrent_ = true;

    bool lost_ = false;
    // The driver lost the context itself: Reset must make a new one.
    bool contextDead_ = false;
    int failedResetsLeft_ = 0;
};

}  // namespace platform::gl
