// One frame that uses everything whose pixels depend on where the back buffer
// lies: clears of the whole target and of a rectangle, a viewport that does
// not start at the origin, a turned, lit, textured box in perspective with
// both faces drawn and the depth test on, and a blended screen-space quad.
// Tests draw it in the window's framebuffer and in a framebuffer object and
// compare.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/d3d9.h"

namespace gltest {

// In the corners of the picture, away from the box: what a read-back or the
// screen must show there, top row first.
constexpr D3DCOLOR kSceneBackground = 0xFF102040;  // whole target
constexpr D3DCOLOR kSceneTopLeft = 0xFFE01010;     // the cleared rectangle: top left quarter
constexpr D3DCOLOR kSceneQuad = 0xFF10E010;        // the screen-space quad: bottom right, opaque

class TestScene {
public:
    // A texture of high-contrast texels on device: where a sample lands
    // decides the colour, so any difference in interpolation shows.
    explicit TestScene(IDirect3DDevice9* device) : device_(device) {
        device_->CreateTexture(kTextureSide, kTextureSide, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture_,
                               nullptr);
        D3DLOCKED_RECT locked{};
        if (texture_ && texture_->LockRect(0, &locked, nullptr, 0) == S_OK) {
            std::uint32_t seed = 12345;
            for (UINT y = 0; y < kTextureSide; ++y)
                for (UINT x = 0; x < kTextureSide; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    const D3DCOLOR texel = 0xFF000000u | (seed >> 8);
                    std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch + x * 4, &texel, 4);
                }
            texture_->UnlockRect(0);
        }
    }
    ~TestScene() {
        if (texture_) texture_->Release();
    }
    TestScene(const TestScene&) = delete;
    TestScene& operator=(const TestScene&) = delete;

    bool Ready() const { return texture_ != nullptr; }

    // Draws the frame into a width x height back buffer.
    void Draw(UINT width, UINT height) {
        IDirect3DDevice9* d = device_;
        D3DVIEWPORT9 whole{0, 0, width, height, 0.0f, 1.0f};
        d->SetViewport(&whole);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSceneBackground, 1.0f, 0);
        D3DRECT corner{0, 0, LONG(width / 4), LONG(height / 4)};
        d->Clear(1, &corner, D3DCLEAR_TARGET, kSceneTopLeft, 1.0f, 0);

        // The box fills a viewport off the origin.
        D3DVIEWPORT9 inner{width / 8, height / 6, width * 5 / 8, height * 2 / 3, 0.0f, 1.0f};
        d->SetViewport(&inner);
        const D3DMATRIX world = Turned(0.6f, 0.9f, 2.2f);
        const D3DMATRIX projection = Perspective(0.9f, float(inner.Width) / float(inner.Height), 1.0f, 10.0f);
        d->SetTransform(D3DTS_WORLD, &world);
        d->SetTransform(D3DTS_PROJECTION, &projection);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        light.Direction = {0.3f, -0.5f, 0.8f};
        d->SetLight(0, &light);
        d->LightEnable(0, TRUE);
        D3DMATERIAL9 material{};
        material.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
        material.Ambient = {0.3f, 0.3f, 0.3f, 1.0f};
        d->SetMaterial(&material);
        d->SetRenderState(D3DRS_AMBIENT, 0xFF404040);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetTexture(0, texture_);
        const std::vector<BoxVertex> box = Box();
        d->SetFVF(kBoxFvf);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(box.size() / 3), box.data(), sizeof(BoxVertex));
        d->SetTexture(0, nullptr);

        // A screen-space quad in the bottom right corner, blended over
        // whatever is there with an opaque colour (so it shows as it is).
        d->SetViewport(&whole);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        const float left = float(width) * 0.75f - 0.5f, top = float(height) * 0.75f - 0.5f;
        const float right = float(width) - 0.5f, bottom = float(height) - 0.5f;
        const std::array<ScreenVertex, 6> quad{{{left, top, 0.5f, 1.0f, kSceneQuad},
                                                {right, top, 0.5f, 1.0f, kSceneQuad},
                                                {left, bottom, 0.5f, 1.0f, kSceneQuad},
                                                {left, bottom, 0.5f, 1.0f, kSceneQuad},
                                                {right, top, 0.5f, 1.0f, kSceneQuad},
                                                {right, bottom, 0.5f, 1.0f, kSceneQuad}}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(ScreenVertex));
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    }

private:
    static constexpr UINT kTextureSide = 32;

    struct BoxVertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };
    static constexpr DWORD kBoxFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    struct ScreenVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
    };

    // Turned about x and y, pushed back along z.
    static D3DMATRIX Turned(float aboutX, float aboutY, float distance) {
        const float cx = std::cos(aboutX), sx = std::sin(aboutX), cy = std::cos(aboutY), sy = std::sin(aboutY);
        D3DMATRIX m{};
        m._11 = cy, m._13 = -sy;
        m._21 = sx * sy, m._22 = cx, m._23 = sx * cy;
        m._31 = cx * sy, m._32 = -sx, m._33 = cx * cy;
        m._43 = distance;
        m._44 = 1.0f;
        return m;
    }

    static D3DMATRIX Perspective(float fovY, float aspect, float zn, float zf) {
        const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
        D3DMATRIX m{};
        m._11 = xs, m._22 = ys, m._33 = zf / (zf - zn), m._34 = 1.0f, m._43 = -zn * zf / (zf - zn);
        return m;
    }

    // A unit box, two triangles a face, faces in an order that puts some
    // hidden ones after the faces that hide them.
    static std::vector<BoxVertex> Box() {
        struct Face {
            float n[3], u[3], v[3];
        };
        const Face faces[] = {{{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                              {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                              {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}}};
        std::vector<BoxVertex> vertices;
        for (const Face& f : faces) {
            auto corner = [&](float a, float b) {
                return BoxVertex{0.5f * (f.n[0] + a * f.u[0] + b * f.v[0]),
                                 0.5f * (f.n[1] + a * f.u[1] + b * f.v[1]),
                                 0.5f * (f.n[2] + a * f.u[2] + b * f.v[2]),
                                 f.n[0], f.n[1], f.n[2], (a + 1) / 2, (1 - b) / 2};
            };
            const BoxVertex tl = corner(-1, 1), tr = corner(1, 1), bl = corner(-1, -1), br = corner(1, -1);
            for (const BoxVertex& v : {tl, tr, bl, bl, tr, br}) vertices.push_back(v);
        }
        return vertices;
    }

    IDirect3DDevice9* device_;
    IDirect3DTexture9* texture_ = nullptr;
};

}  // namespace gltest
