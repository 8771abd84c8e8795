// The OpenGL 3.3 core Direct3D 9 device.
//
// What it does: platform::CreateGlDirect3D (platform/seams.h) returns a
// Direct3D object whose devices draw with OpenGL 3.3 core through an SDL GL
// context made on the device window (robust, reporting GPU resets, where the
// driver offers that; on X11 with a GLX configuration of exactly 16 depth
// bits where there is one, glx_context.h). The back buffer has the
// presentation size, 8-bit colour and, when EnableAutoDepthStencil is set,
// a depth buffer of at least 16 bits (the window's: 16 with SDL's x11 and
// offscreen drivers on Mesa). It is the window's own framebuffer while the drawable has that
// size (Present then only swaps) and a framebuffer object of the same formats
// while it does not (Present then scales it onto the whole drawable), so
// resizing the window changes neither the back buffer, the viewport nor the
// picture (gl_back_buffer.h). The fixed-function pipeline is one GLSL source driven by the
// device's states; the switches among them (lighting and the types of the
// enabled lights, pre-transformed vertices, specular, the stage's operations,
// the alpha test's function, a texture or none) pick a variant compiled for
// exactly that combination on first use, so the software rasteriser runs no
// branch the state has already decided (gl_shader.h). It covers:
//   - transforms: world, view, projection (row-vector, as Direct3D has them),
//     Direct3D's 0..1 clip depth and pixel centres; pre-transformed XYZRHW
//     vertices in render-target pixels, never lit;
//   - lighting per vertex in view space: directional, point and spot lights
//     (attenuation, range, Theta/Phi/Falloff cone), any light indices, at
//     most 8 enabled (enabling a ninth fails with D3DERR_INVALIDCALL); global
//     AMBIENT; SPECULARENABLE (specular added after the texture stage) with
//     LOCALVIEWER; COLORVERTEX and the four *MATERIALSOURCE states, a vertex
//     colour the format lacks falling back to the material;
//   - texture stage 0: COLOROP/ALPHAOP DISABLE, SELECTARG1, SELECTARG2,
//     MODULATE with TEXTURE, DIFFUSE or CURRENT; no texture samples as opaque
//     white; sampler 0 filters (POINT/LINEAR, mip NONE/POINT/LINEAR) and
//     address modes WRAP/MIRROR/CLAMP;
//   - ZENABLE, ZWRITEENABLE, ZFUNC, CULLMODE, ALPHABLENDENABLE with
//     SRCBLEND/DESTBLEND (BLENDOP ADD), ALPHATESTENABLE/ALPHAREF/ALPHAFUNC,
//     COLORWRITEENABLE, FILLMODE (solid, wireframe, point); Clear of the
//     viewport or of its rectangles clipped to it;
//   - vertex formats XYZ or XYZRHW with NORMAL, DIFFUSE, SPECULAR and texture
//     coordinates (set 0 is used), any stride not below the format's size;
//     triangle lists and strips, 16- and 32-bit indices, base vertex;
//   - textures A8R8G8B8, X8R8G8B8 (alpha reads 1) and A8 (reads as white with
//     that alpha), with mip chains that follow level 0 unless the caller
//     writes the smaller levels itself.
// Every resource keeps a CPU copy of its contents, whatever the pool (a
// texture made with CreateTextureSharing, platform/texture_sharing.h,
// shares the copy of the one it was made from until either writes): the
// device rebuilds its GL objects from them after a loss, so textures and
// buffers survive Reset (which, as in Direct3D, also restores every default
// state, removes the lights and unbinds texture, stream and indices). The
// exception is a texture filled from the caller's rows
// (platform/texture_upload.h, a video frame a pass): GL alone holds it, a
// lock or a loss reads it back, and only a lost GL context itself (a GPU
// reset) takes it: it then reads as zeros. Draws
// that would read outside a buffer fail with D3DERR_INVALIDCALL; draws and
// clears on a lost device do nothing and succeed.
//
// Behind the calls it does each thing once: state reaches GL only where it
// differs from what GL has; a texture is uploaded when a draw first reads
// it, into the GL texture of a released one of its size and format where
// there is one, and not at all when that already holds its contents; an
// indexed draw with culling off and the usual depth test goes front faces
// first, so that hidden fragments fail the depth test before they are
// shaded, where its geometry has no front and back face that can tie over
// an area (decided once for a mesh's buffers, gl_face_ties.h; a front and a
// back face tied on a silhouette edge then resolve for the back face), in
// index order otherwise; after a frame that built program variants the GLSL compiler's
// memory goes back to the system (gl_resources.h, gl_shader.h).
//
// What it does NOT do: fog (the FOG* states are stored and ignored), flat
// shading, stencil, dithering, LASTPIXEL, clip planes, multisampling; stages
// and samplers other than 0 (their states are stored, not used; textures
// bind to stage 0 only); stage arguments other than TEXTURE, DIFFUSE and
// CURRENT (they read as CURRENT) and ops other than the four above (they act
// as DISABLE); blend ops other than ADD; blended or XYZW positions; Present
// rectangles, override windows and dirty regions. BeginScene/EndScene only
// check their pairing.
//
// Extras for tests, the capture tool and the benchmark live here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/d3d9.h"

namespace platform::gl {

// What the device has sent to GL since it was created.
struct Counters {
    std::uint64_t draws = 0;
    std::uint64_t stateChanges = 0;
    std::uint64_t uniformUploads = 0;
    // Variants of the fixed-function program compiled (gl_shader.h).
    std::uint64_t programBuilds = 0;
    std::uint64_t textureUploads = 0;
    std::uint64_t textureUploadBytes = 0;
    // GL textures taken over from released textures instead of made.
    std::uint64_t textureReuses = 0;
    // Textures made sharing another's pixels (CreateTextureSharing).
    std::uint64_t textureShares = 0;
    std::uint64_t bufferUploads = 0;
    std::uint64_t bufferUploadBytes = 0;
    // Whole-picture copies between framebuffers (a back buffer that is not
    // the window's own framebuffer costs one at every Present).
    std::uint64_t blits = 0;
};

// The counters of a GL device; null for any other device.
const Counters* CountersOf(IDirect3DDevice9* device);

// Called by every successful Present of every GL device with that device,
// before the back buffer is shown; a good place for ReadBackBuffer. An empty
// function removes the hook.
void SetPresentHook(std::function<void(IDirect3DDevice9*)> hook);

// The back buffer as RGBA8, top row first, the same wherever it lies. Read
// it before Present or in the Present hook: afterwards it holds what the
// swap left, as after Direct3D's discarding Present. False (and nothing
// written) for a device that is not a GL device or is lost.
bool ReadBackBuffer(IDirect3DDevice9* device, std::vector<std::uint8_t>& rgba, int& width, int& height);

// Copies of the back buffer that do not hold up the frame that drew them
// (gl_read_back.h), for the capture tool's video. In the Present hook,
// StartBackBufferCopy asks GL for a copy of the picture and returns at once
// (false for a device that is not a GL device, is lost, or has 3 copies
// outstanding); TakeBackBufferCopy waits for the oldest copy outstanding and
// calls use with its rows, valid only during the call: 8 bits a channel,
// R, G, B, A or (`bgra`) B, G, R, A, whichever the back buffer copies
// fastest; `top` the top row, `stride` the bytes to the row below (negative
// where GL keeps rows bottom up). False when no copy is outstanding. A loss
// forgets the copies.
struct BackBufferRows {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    bool bgra = false;
};
bool StartBackBufferCopy(IDirect3DDevice9* device);
bool TakeBackBufferCopy(IDirect3DDevice9* device, const std::function<void(const BackBufferRows&)>& use);

// Makes the device behave as a lost Direct3D device: Present fails with
// D3DERR_DEVICELOST from now on, the next failedResets calls of Reset fail
// with D3DERR_DEVICELOST, and the one after succeeds. Its GL objects are
// dropped now and rebuilt from the CPU copies by that Reset, as after a real
// context loss.
void SimulateDeviceLoss(IDirect3DDevice9* device, int failedResets);

}  // namespace platform::gl
