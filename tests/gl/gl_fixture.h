// A GL device on a window of SDL's offscreen driver (no display needed), and
// helpers that draw full-viewport quads and read the picture back.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/d3d9.h"
#include "platform/gl/gl_device.h"
#include "platform/seams.h"
#include "platform/window.h"

namespace gltest {

// Windowed presentation on window with a 16-bit depth buffer, presenting at
// once; a size of 0 takes the window's client size.
inline D3DPRESENT_PARAMETERS WindowedParams(HWND window, UINT width = 0, UINT height = 0) {
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = width;
    params.BackBufferHeight = height;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = window;
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return params;
}

// XYZ | NORMAL | DIFFUSE | TEX1, the cube's layout.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR diffuse;
    float u, v;
};
constexpr DWORD kVertexFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// XYZRHW | DIFFUSE: render-target pixels.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};
constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// With identity transforms, a quad over the whole viewport at depth z,
// facing the viewer (normal -z), wound clockwise on screen (Direct3D's front
// face). u runs left to right and v top to bottom.
inline std::array<Vertex, 6> Quad(float z, D3DCOLOR color) {
    Vertex topLeft{-1, 1, z, 0, 0, -1, color, 0, 0};
    Vertex topRight{1, 1, z, 0, 0, -1, color, 1, 0};
    Vertex bottomLeft{-1, -1, z, 0, 0, -1, color, 0, 1};
    Vertex bottomRight{1, -1, z, 0, 0, -1, color, 1, 1};
    return {topLeft, topRight, bottomLeft, bottomLeft, topRight, bottomRight};
}

inline std::array<Vertex, 6> Reversed(std::array<Vertex, 6> quad) {
    std::swap(quad[1], quad[2]);
    std::swap(quad[4], quad[5]);
    return quad;
}

struct Rgb {
    int r, g, b;
};

struct Picture {
    std::vector<std::uint8_t> rgba;
    int width = 0;
    int height = 0;
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
};

inline ::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 2) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << "), expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

// The colour channels of an ARGB value.
inline Rgb RgbOf(D3DCOLOR color) {
    return {int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF)};
}

// A GL device on a window the test opens (window_); every Present reads the
// back buffer into presented_ before the swap.
class PresentCaptureTest : public ::testing::Test {
protected:
    // The device on window_, its back buffer taking the window's size.
    void CreateCapturingDevice() {
        d3d_ = platform::CreateGlDirect3D(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        params_ = WindowedParams(window_);
        ASSERT_EQ(d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, 0, &params_, &device_), S_OK);
        platform::gl::SetPresentHook([this](IDirect3DDevice9* device) {
            presented_ = Picture{};
            EXPECT_TRUE(platform::gl::ReadBackBuffer(device, presented_.rgba, presented_.width, presented_.height));
        });
    }

    void TearDown() override {
        platform::gl::SetPresentHook(nullptr);
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    Picture presented_;
};

class GlDeviceTest : public ::testing::Test {
protected:
    // Back buffers are small unless a test needs the window's size: the
    // software rasteriser is quick on few pixels.
    static constexpr UINT kSize = 64;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        window_ = OpenWindow(640, 480, WS_OVERLAPPEDWINDOW, true, 0, 0, "");
        ASSERT_NE(window_, nullptr) << WindowErrorText();
        d3d_ = platform::CreateGlDirect3D(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        ASSERT_EQ(CreateDevice(kSize, kSize), S_OK);
    }

    void TearDown() override {
        if (device_) device_->Release();
        if (d3d_) d3d_->Release();
        if (window_) DestroyWindow(window_);
    }

    HRESULT CreateDevice(UINT width, UINT height) {
        if (device_) device_->Release();
        device_ = nullptr;
        params_ = WindowedParams(window_, width, height);
        return d3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                  &params_, &device_);
    }

    void Clear(D3DCOLOR color) {
        ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), S_OK);
    }

    template <typename V, std::size_t N>
    void Draw(const std::array<V, N>& vertices, DWORD fvf) {
        ASSERT_EQ(device_->SetFVF(fvf), S_OK);
        ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, N / 3, vertices.data(), sizeof(V)), S_OK);
    }

    // The vertices as an indexed triangle list, drawn from buffers of their
    // own (as a mesh draws).
    template <std::size_t N>
    void DrawIndexed(const std::array<Vertex, N>& vertices) {
        IDirect3DVertexBuffer9* vb = nullptr;
        IDirect3DIndexBuffer9* ib = nullptr;
        ASSERT_EQ(device_->CreateVertexBuffer(sizeof vertices, 0, kVertexFvf, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
        ASSERT_EQ(device_->CreateIndexBuffer(N * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr), S_OK);
        void* data = nullptr;
        ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
        std::memcpy(data, vertices.data(), sizeof vertices);
        ASSERT_EQ(vb->Unlock(), S_OK);
        ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
        for (std::size_t i = 0; i < N; ++i) static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(i);
        ASSERT_EQ(ib->Unlock(), S_OK);
        ASSERT_EQ(device_->SetFVF(kVertexFvf), S_OK);
        ASSERT_EQ(device_->SetStreamSource(0, vb, 0, sizeof(Vertex)), S_OK);
        ASSERT_EQ(device_->SetIndices(ib), S_OK);
        EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, UINT(N), 0, UINT(N / 3)), S_OK);
        ASSERT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), S_OK);
        ASSERT_EQ(device_->SetIndices(nullptr), S_OK);
        vb->Release();
        ib->Release();
    }

    void Unlit() { ASSERT_EQ(device_->SetRenderState(D3DRS_LIGHTING, FALSE), S_OK); }

    Picture Read() {
        Picture picture;
        EXPECT_TRUE(platform::gl::ReadBackBuffer(device_, picture.rgba, picture.width, picture.height));
        return picture;
    }

    Rgb Centre() {
        Picture picture = Read();
        return picture.At(picture.width / 2, picture.height / 2);
    }

    // A width x height A8R8G8B8 texture from ARGB texels, rows top to bottom.
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, const std::vector<D3DCOLOR>& texels, UINT levels = 1) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device_->CreateTexture(width, height, levels, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                         nullptr),
                  S_OK);
        if (!texture) return nullptr;
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (UINT y = 0; y < height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch, &texels[y * width], width * 4);
        EXPECT_EQ(texture->UnlockRect(0), S_OK);
        return texture;
    }

    HWND window_ = nullptr;
    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
};

}  // namespace gltest
