#include "engine/render/render.h"

int RenderFrame() {
    EngineRecord& e = EngineState;
    if (e.DeviceLost != S_OK || e.Device == nullptr) return 0;
    IDirect3DDevice9* d = e.Device;

    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, e.ClearColor, 1.0f, 0);
    d->BeginScene();
    RenderMeshes();

    // The fixed bracket between the 3-D and the text pass. It leaves depth
    // test and write, lighting and vertex colour on and sampler 0 wrapping,
    // for the text pass and the next frame's mesh pass.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetRenderState(D3DRS_ZENABLE, 0);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
    d->SetRenderState(D3DRS_LIGHTING, 0);
    d->SetRenderState(D3DRS_COLORVERTEX, 1);
    d->SetRenderState(D3DRS_ZENABLE, 1);
    d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
    d->SetRenderState(D3DRS_LIGHTING, 1);

    DrawTextItems();
    d->EndScene();
    return 0;
}

int SetClearColor(std::uint32_t color) {
    if (EngineState.Device == nullptr) return 0;
    EngineState.ClearColor = color;
    return 1;
}
