// The device's fixed-function state and how it reaches GL.
//
// DeviceState is what Set*/Get* read and write, in Direct3D's terms. The
// Pipeline turns it into GL state, a variant of the fixed-function program
// (gl_shader.h) and that variant's uniforms right before a draw, for the
// parts marked dirty since the previous one, and owns the GL objects every
// draw shares: the programs, the vertex array, the sampler and the streaming
// buffer for draws from caller memory.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>

#include "platform/d3d9.h"
#include "platform/gl/gl_resources.h"
#include "platform/gl/gl_shader.h"

namespace platform::gl {

constexpr std::size_t kRenderStateSlots = 256;
constexpr std::size_t kSamplerCount = 16;
constexpr std::size_t kSamplerStateSlots = 8;  // D3DSAMP_ADDRESSU (1) .. D3DSAMP_MIPFILTER (7)
constexpr std::size_t kStageCount = 8;
constexpr std::size_t kStageStateSlots = 7;  // D3DTSS_COLOROP (1) .. D3DTSS_ALPHAARG2 (6)

struct LightEntry {
    D3DLIGHT9 light;
    bool enabled;
};

struct DeviceState {
    std::array<DWORD, kRenderStateSlots> render{};
    std::array<std::array<DWORD, kSamplerStateSlots>, kSamplerCount> sampler{};
    std::array<std::array<DWORD, kStageStateSlots>, kStageCount> stage{};
    D3DMATRIX world{}, view{}, projection{};
    D3DVIEWPORT9 viewport{};
    D3DMATERIAL9 material{};
    // By light index; Direct3D indices are sparse (the engine starts at 1).
    std::map<DWORD, LightEntry> lights;
    DWORD fvf = 0;
};

// Direct3D 9's documented defaults for a device whose back buffer is
// width x height; ZENABLE is on when it has a depth buffer.
DeviceState DefaultDeviceState(UINT width, UINT height, bool depthBuffer);

bool IsRenderState(DWORD state);
bool IsSamplerState(DWORD type);
bool IsStageState(DWORD type);

// Parts of the state, marked dirty when set and sent before the next draw.
enum DirtyBits : unsigned {
    kDirtyRaster = 1u << 0,      // depth, cull, blend, colour mask, fill
    kDirtyViewport = 1u << 1,
    kDirtyTransforms = 1u << 2,
    kDirtyLights = 1u << 3,
    kDirtyMaterial = 1u << 4,
    kDirtyShading = 1u << 5,     // lighting switches, stage 0, alpha test
    kDirtySampler = 1u << 6,
    kDirtyAll = (1u << 7) - 1,
    // What a program that was not in use may lack.
    kDirtyUniforms = kDirtyViewport | kDirtyTransforms | kDirtyLights | kDirtyMaterial,
};
unsigned DirtyBitsOfRenderState(DWORD state);

// What a draw reads from an FVF vertex: offsets (-1 when absent) and the
// first texture coordinate set. Valid for XYZ and XYZRHW positions only.
struct VertexLayout {
    bool valid = false;
    bool pretransformed = false;
    UINT size = 0;
    int normal = -1;
    int diffuse = -1;
    int specular = -1;
    int texCoord = -1;
    int texCoordComponents = 0;
};
VertexLayout ParseFvf(DWORD fvf);

// The program variant a draw needs: the state's switches that change the
// picture for this vertex layout, with a texture bound or not.
ProgramKey MakeProgramKey(const DeviceState& state, const VertexLayout& layout, bool textureBound,
                          bool textureRowsBottomUp = false);

// Row-vector products: a is applied first.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
// The 3 x 3 matrix that carries normals through m (the inverse transpose of
// its upper 3 x 3, up to scale), in the same row-vector layout.
std::array<float, 9> NormalMatrix(const D3DMATRIX& m);

// What a draw goes into: the height turns Direct3D's top-left viewport origin
// into GL's bottom-left one, unless GL's row 0 is the top row (the clip
// origin is then moved to the upper left, gl_back_buffer.h); without a depth
// buffer of its own the depth test stays off, whatever the framebuffer
// carries.
struct RenderTarget {
    UINT height;
    bool depth;
    bool topRowFirst;
    bool alphaHeldOpaque;  // BackBuffer::HoldsAlphaOpaque: draws never write alpha
};

class Pipeline {
public:
    explicit Pipeline(DeviceShared& shared) : shared_(shared), programs_(shared.counters) {}

    bool Build(std::string* error);
    void Drop(bool contextAlive);
    // See ProgramCache::ReleaseCompiler; the device calls it once a frame.
    void ReleaseCompiler() { programs_.ReleaseCompiler(); }

    // Picks the program variant and brings GL and its uniforms up to date
    // for a draw with this vertex layout and texture (0 for none; its rows
    // stored bottom row first or not) into target. False when the variant
    // cannot be built: the draw must not go ahead.
    bool Prepare(const DeviceState& state, unsigned dirty, const VertexLayout& layout, GLuint texture,
                 bool textureRowsBottomUp, const RenderTarget& target);
    // Points the vertex attributes at a vertex buffer.
    void BindVertices(GLuint buffer, std::size_t offset, UINT stride, DWORD fvf, const VertexLayout& layout);
    // Copies caller vertices into the streaming buffer and points the
    // attributes at them; returns the index of the first copied vertex.
    GLint StreamVertices(const void* data, std::size_t bytes, UINT stride, DWORD fvf, const VertexLayout& layout);

private:
    void ApplyRaster(const DeviceState& state, const RenderTarget& target);
    void ApplyViewport(const DeviceState& state, const RenderTarget& target);
    void ApplyTransforms(const DeviceState& state);
    void ApplyLights(const DeviceState& state);
    void ApplyMaterial(const DeviceState& state, const VertexLayout& layout);
    void ApplyShading(const DeviceState& state);
    void ApplySampler(const DeviceState& state);
    void SetSamplerParameter(std::size_t slot, GLenum name, GLint value);

    DeviceShared& shared_;
    ProgramCache programs_;
    // The variant in use. The cache never deletes the variant it handed
    // out last, so this stays valid until Drop.
    FixedFunctionProgram* program_ = nullptr;
    VertexArrayName vertexArray_;
    SamplerName sampler_;
    BufferName stream_;
    std::size_t streamCapacity_ = 0;
    std::size_t streamCursor_ = 0;
    std::array<GLint, 4> samplerParameters_{};
    std::array<bool, 4> samplerKnown_{};
    // The layout the material sources were last resolved for.
    int lastDiffuse_ = -2, lastSpecular_ = -2;
    // The orientation the viewport was last placed for.
    bool lastTopRowFirst_ = false;
};

}  // namespace platform::gl
