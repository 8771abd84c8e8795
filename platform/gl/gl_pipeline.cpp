/*
 * Translates Direct3D 9 fixed-function device state into GL for each draw. Free functions build
 * the default state, classify state types, map render states to dirty bits, read an FVF code into
 * attribute offsets and reduce the state to a ProgramKey that picks a shader variant. The Pipeline
 * owns the program cache, vertex array, sampler and streaming buffer. Build must run with a
 * current context before any Prepare. Prepare sets program_, which the Apply* steps write uniforms
 * into; BindVertices and StreamVertices then point the attributes, all through the GlStateCache
 * and counters held in shared_.
 */
#include "platform/gl/gl_pipeline.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d9_defaults.h"
#include "platform/fvf_layout.h"
#include "platform/gl/gl_enums.h"

namespace platform::gl {

// ------------------------------------------------------------ device state

namespace {

using platform::kRenderStateDefaults;

// A slot counts as known only if kRenderStateDefaults lists it; each row's state must be below
// kRenderStateSlots for this table to be built.
constexpr std::array<bool, kRenderStateSlots> kKnownRenderStates = [] {
    std::array<bool, kRenderStateSlots> known{};
    for (const auto& row : kRenderStateDefaults) known[row.state] = true;
    return known;
}();

// Value-initialising m zeroes every element, so only the diagonal needs setting.
constexpr D3DMATRIX Identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

}  // namespace

// Starts from the defaults table, then sets ZENABLE from depthBuffer. All kSamplerCount samplers
// get wrap, point and no mip filtering. Only stage 0 is enabled: colour is the texture modulated
// by the current colour, alpha is the texture's. Lights stay empty, and material and fvf stay
// zero.
DeviceState DefaultDeviceState(UINT width, UINT height, bool depthBuffer) {
    DeviceState state;
    for (const auto& row : kRenderStateDefaults) state.render[row.state] = row.value;
    // Set after the table loop so that it overrides whatever the table gives ZENABLE.
    state.render[D3DRS_ZENABLE] = depthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    for (auto& sampler : state.sampler) {
        sampler[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    }
    for (std::size_t i = 0; i < kStageCount; ++i) {
        auto& stage = state.stage[i];
        stage[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        stage[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        stage[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    }
    // With all three identity, untransformed vertices reach clip space unchanged.
    state.world = state.view = state.projection = Identity();
    // Covers the whole back buffer with depth range 0 to 1 (fields X, Y, Width, Height, MinZ,
    // MaxZ).
    state.viewport = D3DVIEWPORT9{0, 0, width, height, 0.0f, 1.0f};
    return state;
}

// A slot below 256 that the defaults table does not list is still rejected; the bounds test comes
// first so the table index stays in range.
bool IsRenderState(DWORD state) { return state < kRenderStateSlots && kKnownRenderStates[state]; }

// Accepts only the five sampler states that DefaultDeviceState and ApplySampler use.
bool IsSamplerState(DWORD type) {
    switch (type) {
    case D3DSAMP_ADDRESSU:
    case D3DSAMP_ADDRESSV:
    case D3DSAMP_MAGFILTER:
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER: return true;
    default: return false;
    }
}

// Relies on COLOROP through ALPHAARG2 forming one contiguous numeric range, which also fits
// kStageStateSlots.
bool IsStageState(DWORD type) { return type >= D3DTSS_COLOROP && type <= D3DTSS_ALPHAARG2; }

// COLORVERTEX and the four material sources mark the material dirty because MaterialSource
// resolves them into uniforms in ApplyMaterial. The raster group is the GL state that ApplyRaster
// sends.
unsigned DirtyBitsOfRenderState(DWORD state) {
    switch (state) {
    case D3DRS_ZENABLE:
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ZFUNC:
    case D3DRS_CULLMODE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_BLENDOP:
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_FILLMODE: return kDirtyRaster;
    case D3DRS_COLORVERTEX:
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return kDirtyMaterial;
    default: return 0;  // read on every draw, or not rendered at all
    }
}

// -------------------------------------------------------- vertex formats

VertexLayout ParseFvf(DWORD fvf) {
    // On any early return the layout keeps valid false and every offset at -1.
    VertexLayout layout;
    FvfLayout members;
    // Isolates the position kind from the other FVF flags.
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    // Blend weights and XYZW positions are not drawn.
    if (!DescribeFvf(fvf, &members) || (position != D3DFVF_XYZ && position != D3DFVF_XYZRHW)) return layout;
    layout.valid = true;
    layout.pretransformed = position == D3DFVF_XYZRHW;
    layout.size = members.size;
    layout.normal = members.normal;
    layout.diffuse = members.diffuse;
    layout.specular = members.specular;
    // Only the first coordinate set is drawn. Its byte count over 4 gives float components, e.g. 8
    // bytes gives 2.
    if (members.texCount > 0) {
        layout.texCoord = members.tex[0];
        layout.texCoordComponents = static_cast<int>(members.texBytes[0] / 4);
    }
    return layout;
}

// ------------------------------------------------------------------ maths

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
    // Plain row-major product, out[r][c] = sum of a[r][k] * b[k][c]. With row vectors v * a * b, a
    // takes effect first.
    D3DMATRIX out{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[row][k] * b.m[k][col];
            out.m[row][col] = sum;
        }
    return out;
}

std::array<float, 9> NormalMatrix(const D3DMATRIX& m) {
    // The cofactor matrix is the inverse transpose times the determinant;
    // dividing by the determinant's sign keeps normals pointing out of
    // mirrored geometry, and lighting normalises the length anyway.
    const auto& a = m.m;
    // Element i*3+j is the cofactor of a[i][j]; this is the cofactor matrix itself, not its
    // transpose.
    std::array<float, 9> cofactor{
        a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2],
        a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][2] * a[2][1] - a[0][1] * a[2][2],
        a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1],
        a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2],
        a[0][0] * a[1][1] - a[0][1] * a[1][0],
    };
    // Expansion along the first row. For a uniform scale of 2 the cofactors are 4 on the diagonal
    // and the determinant is 8, so 4 times identity comes back.
    float determinant = a[0][0] * cofactor[0] + a[0][1] * cofactor[1] + a[0][2] * cofactor[2];
    // A near-zero determinant, e.g. a scale that flattens z to 0, has no inverse to approximate.
    if (std::fabs(determinant) < 1e-30f) {
        // Singular: no inverse; the matrix itself is the best guess.
        return {a[0][0], a[0][1], a[0][2], a[1][0], a[1][1], a[1][2], a[2][0], a[2][1], a[2][2]};
    }
    // Example: a = diag(-1, 1, 1) gives cofactors diag(1, -1, -1) and determinant -1; negation
    // yields diag(-1, 1, 1), the true inverse transpose.
    if (determinant < 0.0f)
        for (float& value : cofactor) value = -value;
    return cofactor;
}

namespace {

// Passes Direct3D's float colour through in r, g, b, a order.
std::array<float, 4> ColorOf(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// A D3DCOLOR packs alpha, red, green and blue from the top byte down; each byte is scaled to 0..1.
// For example 0x80FF0000 gives (1, 0, 0, about 0.502).
std::array<float, 4> ColorOf(D3DCOLOR c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// Row vector times matrix with w taken as 1, so the translation row _41.._43 applies; the
// resulting w is not computed.
std::array<float, 3> TransformPoint(const D3DVECTOR& v, const D3DMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31 + m._41, v.x * m._12 + v.y * m._22 + v.z * m._32 + m._42,
            v.x * m._13 + v.y * m._23 + v.z * m._33 + m._43};
}

// Same as TransformPoint with w taken as 0, so translation is ignored.
std::array<float, 3> TransformDirection(const D3DVECTOR& v, const D3DMATRIX& m) {
    return {v.x * m._11 + v.y * m._21 + v.z * m._31, v.x * m._12 + v.y * m._22 + v.z * m._32,
            v.x * m._13 + v.y * m._23 + v.z * m._33};
}

// A zero-length vector is returned unchanged rather than divided by zero.
std::array<float, 3> Normalized(std::array<float, 3> v) {
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
        for (float& value : v) value /= length;
    return v;
}

// Resolves one material source into the D3DMCS_* value sent as an int uniform. Example:
// COLORVERTEX on and DIFFUSEMATERIALSOURCE = COLOR1 on an FVF without diffuse gives MATERIAL.
std::int32_t MaterialSource(DWORD source, bool colorVertex, const VertexLayout& layout) {
    if (!colorVertex) return D3DMCS_MATERIAL;
    // A vertex colour the format lacks falls back to the material.
    if (source == D3DMCS_COLOR1 && layout.diffuse >= 0) return D3DMCS_COLOR1;
    if (source == D3DMCS_COLOR2 && layout.specular >= 0) return D3DMCS_COLOR2;
    return D3DMCS_MATERIAL;
}

// Stage ops the device draws; any other acts as DISABLE.
std::uint8_t StageOp(DWORD op) {
    // Ops outside these three, such as ADD, collapse to DISABLE in the key.
    switch (op) {
    case D3DTOP_SELECTARG1:
    case D3DTOP_SELECTARG2:
    case D3DTOP_MODULATE: return static_cast<std::uint8_t>(op);
    default: return D3DTOP_DISABLE;
    }
}

// At stage 0 every argument but the texture reads the diffuse colour.
std::uint8_t StageArgument(DWORD argument) {
    // Keeps only the low four selector bits, so any modifier flags above them do not reach the
    // key.
    return (argument & 0xFu) == D3DTA_TEXTURE ? std::uint8_t{D3DTA_TEXTURE} : std::uint8_t{D3DTA_DIFFUSE};
}

// Op and arguments of one half of stage 0, with the arguments the op does
// not read set to 0.
void PutStage(DWORD op, DWORD arg1, DWORD arg2, std::uint8_t* keyOp, std::uint8_t* keyArg1, std::uint8_t* keyArg2) {
    *keyOp = StageOp(op);
    // Zeroing the unread arguments lets states with the same effect share one key, e.g. SELECTARG1
    // whatever ARG2 holds.
    bool readsFirst = *keyOp == D3DTOP_SELECTARG1 || *keyOp == D3DTOP_MODULATE;
    bool readsSecond = *keyOp == D3DTOP_SELECTARG2 || *keyOp == D3DTOP_MODULATE;
    *keyArg1 = readsFirst ? StageArgument(arg1) : 0;
    *keyArg2 = readsSecond ? StageArgument(arg2) : 0;
}

bool ReadsTexture(std::uint8_t arg1, std::uint8_t arg2) { return arg1 == D3DTA_TEXTURE || arg2 == D3DTA_TEXTURE; }

}  // namespace

// Reduces the state to the switches that select a variant. Values that can change without a new
// program go to uniforms instead. Lights are taken in map order, which is ascending index, up to
// kMaxLights enabled ones. ApplyLights walks them the same way, so lightTypes[i] describes uniform
// slot i.
ProgramKey MakeProgramKey(const DeviceState& state, const VertexLayout& layout, bool textureBound,
                          bool textureRowsBottomUp) {
    const auto& render = state.render;
    const auto& stage = state.stage[0];
    ProgramKey key;
    key.pretransformed = layout.pretransformed;
    // XYZRHW vertices are already in screen space and are never lit.
    key.lighting = !layout.pretransformed && render[D3DRS_LIGHTING] != FALSE;
    key.specular = render[D3DRS_SPECULARENABLE] != FALSE;
    if (key.lighting) {
        for (const auto& [index, entry] : state.lights) {
            if (!entry.enabled) continue;
            // Enabled lights beyond kMaxLights are left out here and in ApplyLights alike.
            if (key.lightCount == kMaxLights) break;
            key.lightTypes[key.lightCount++] = static_cast<std::uint8_t>(entry.light.Type);
        }
    }
    PutStage(stage[D3DTSS_COLOROP], stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2], &key.colorOp, &key.colorArg1,
             &key.colorArg2);
    if (key.colorOp == D3DTOP_DISABLE) {
        key.alphaOp = D3DTOP_DISABLE;  // a disabled stage passes the diffuse colour and alpha
    } else {
        PutStage(stage[D3DTSS_ALPHAOP], stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2], &key.alphaOp,
                 &key.alphaArg1, &key.alphaArg2);
    }
    // Without a texture the stage reads opaque white, which the program
    // gives without sampling.
    key.textured = textureBound &&
                   (ReadsTexture(key.colorArg1, key.colorArg2) || ReadsTexture(key.alphaArg1, key.alphaArg2));
    // The row-order flag only matters when the program samples, so untextured keys do not split on
    // it.
    key.textureRowsBottomUp = key.textured && textureRowsBottomUp;
    // Only the function enters the key; the reference value is a uniform (ApplyShading), so
    // changing ALPHAREF needs no new variant.
    if (render[D3DRS_ALPHATESTENABLE] != FALSE) {
        DWORD func = render[D3DRS_ALPHAFUNC];
        // An unknown function compares as ALWAYS, which tests nothing.
        if (CompareFunction(func) && func != D3DCMP_ALWAYS) key.alphaFunc = static_cast<std::uint8_t>(func);
    }
    return key;
}

// --------------------------------------------------------------- pipeline

namespace {
// Starting size of the streaming buffer; StreamVertices grows it to fit a larger single upload.
constexpr std::size_t kInitialStreamBytes = 256 * 1024;
}

// Needs a current context. Builds the variant for a 1 x 1 default state, XYZ vertices and no
// texture, then creates the shared GL objects. On failure programs_.Get fills error and no objects
// are created.
bool Pipeline::Build(std::string* error) {
    // The variant for the default states comes first: if the program does
    // not build at all, creating the device is the place to hear it.
    program_ = nullptr;
    if (!programs_.Get(MakeProgramKey(DefaultDeviceState(1, 1, false), ParseFvf(D3DFVF_XYZ), false), error))
        return false;
    // Reset deletes any name still held before taking the new one.
    vertexArray_.Reset(GenVertexArray());
    sampler_.Reset(GenSampler());
    stream_.Reset(GenBuffer());
    // Bound through the cache so its record of the array buffer matches GL before glBufferData
    // acts on that binding.
    shared_.cache.BindArrayBuffer(stream_.Get());
    GL_CALL(glBufferData(GL_ARRAY_BUFFER, kInitialStreamBytes, nullptr, GL_STREAM_DRAW));
    streamCapacity_ = kInitialStreamBytes;
    streamCursor_ = 0;
    // A fresh sampler object holds GL's defaults, so every parameter must be sent again. -2 can
    // never equal a layout offset (absent is -1), which forces ApplyMaterial on the first Prepare.
    samplerKnown_ = {};
    lastDiffuse_ = lastSpecular_ = -2;
    // Direct3D's front faces wind clockwise on screen. The back buffer keeps
    // GL's orientation (Present and read-back take care of the origin), so
    // the winding seen by GL is the one seen on screen.
    GL_CALL(glFrontFace(GL_CW));
    // Only unit 0 is used, so the texture bound in Prepare always lands there.
    GL_CALL(glActiveTexture(GL_TEXTURE0));
    // Texture rows are packed, one byte a texel for A8: set once, never read
    // back (gl_resources.cpp).
    GL_CALL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    return true;
}

// With a live context the names are deleted in it; after a lost context they are only forgotten.
// The cache forgets the stream buffer first, so a name GL hands out again later is not taken as
// already bound. Build must run again before the next draw.
void Pipeline::Drop(bool contextAlive) {
    programs_.Drop(contextAlive);
    program_ = nullptr;
    if (contextAlive) {
        shared_.cache.ForgetBuffer(stream_.Get());
        stream_.Reset();
        sampler_.Reset();
        vertexArray_.Reset();
    } else {
        stream_.Abandon();
        sampler_.Abandon();
        vertexArray_.Abandon();
    }
    streamCapacity_ = streamCursor_ = 0;
}

bool Pipeline::Prepare(const DeviceState& state, unsigned dirty, const VertexLayout& layout, GLuint texture,
                       bool textureRowsBottomUp, const RenderTarget& target) {
    GlStateCache& cache = shared_.cache;
    std::string error;
    // The key is rebuilt from the whole state on each call; the cache returns an existing variant
    // or builds one.
    FixedFunctionProgram* program =
        programs_.Get(MakeProgramKey(state, layout, texture != 0, textureRowsBottomUp), &error);
    // An empty error string means there is nothing to report, so nothing is printed.
    if (!program) {
        if (!error.empty()) std::fprintf(stderr, "Direct3D on OpenGL: a program variant does not build: %s\n",
                                         error.c_str());
        return false;
    }
    // Another variant holds the uniform values last sent to it, not the
    // state's: every uniform goes through its comparison again.
    if (program != program_) dirty |= kDirtyUniforms;
    program_ = program;
    cache.UseProgram(program_->Name());
    cache.BindVertexArray(vertexArray_.Get());
    cache.BindSampler(sampler_.Get());
    cache.BindTexture(texture);
    // Switching between targets of opposite row order needs the viewport placed again even when
    // the viewport state did not change.
    if (target.topRowFirst != lastTopRowFirst_) dirty |= kDirtyViewport;
    if (dirty & kDirtyRaster) ApplyRaster(state, target);
    if (dirty & kDirtyViewport) ApplyViewport(state, target);
    if (dirty & kDirtyTransforms) ApplyTransforms(state);
    if (dirty & kDirtyLights) ApplyLights(state);
    // Material sources depend on which colours the FVF carries, so a change of layout re-sends
    // them even with no dirty bit.
    if ((dirty & kDirtyMaterial) || layout.diffuse != lastDiffuse_ || layout.specular != lastSpecular_)
        ApplyMaterial(state, layout);
    if (dirty & kDirtySampler) ApplySampler(state);
    // Runs on every Prepare; kDirtyShading is not consulted here.
    ApplyShading(state);
    return true;
}

// Each enum converter yields an empty optional for a value it does not know; that GL setting is
// then left as it was.
void Pipeline::ApplyRaster(const DeviceState& state, const RenderTarget& target) {
    GlStateCache& cache = shared_.cache;
    const auto& render = state.render;
    cache.Enable(GL_SCISSOR_TEST, false);  // only Clear uses it
    // The depth test needs both a depth buffer on the target and ZENABLE.
    cache.Enable(GL_DEPTH_TEST, target.depth && render[D3DRS_ZENABLE] != D3DZB_FALSE);
    cache.DepthMask(render[D3DRS_ZWRITEENABLE] != FALSE);
    if (auto func = CompareFunction(render[D3DRS_ZFUNC])) cache.DepthFunc(*func);
    if (auto cull = CullMode(render[D3DRS_CULLMODE])) {
        cache.Enable(GL_CULL_FACE, cull->enabled);
        if (cull->enabled) cache.CullFace(cull->face);
    }
    cache.Enable(GL_BLEND, render[D3DRS_ALPHABLENDENABLE] != FALSE);
    auto source = BlendFactor(render[D3DRS_SRCBLEND]);
    auto destination = BlendFactor(render[D3DRS_DESTBLEND]);
    if (source && destination) cache.BlendFunc(*source, *destination);
    DWORD mask = render[D3DRS_COLORWRITEENABLE];
    // Bits 0 to 3 are red, green, blue and alpha. Example: mask 0xF on a target holding alpha
    // opaque writes RGB only.
    cache.ColorMask(mask & 1u, mask & 2u, mask & 4u, (mask & 8u) && !target.alphaHeldOpaque);
    if (auto mode = PolygonMode(render[D3DRS_FILLMODE])) cache.PolygonMode(*mode);
}

void Pipeline::ApplyViewport(const DeviceState& state, const RenderTarget& target) {
    const D3DVIEWPORT9& vp = state.viewport;
    // Direct3D counts Y from the top of the render target, GL from its row 0.
    auto first = target.topRowFirst ? static_cast<GLint>(vp.Y)
                                    : static_cast<GLint>(target.height) - static_cast<GLint>(vp.Y + vp.Height);
    // The clip origin can only be moved when clip control is available.
    if (shared_.clipControl) shared_.cache.ClipOrigin(target.topRowFirst ? GL_UPPER_LEFT : GL_LOWER_LEFT);
    lastTopRowFirst_ = target.topRowFirst;
    shared_.cache.Viewport(static_cast<GLint>(vp.X), first, static_cast<GLsizei>(vp.Width),
                           static_cast<GLsizei>(vp.Height));
    shared_.cache.DepthRange(vp.MinZ, vp.MaxZ);
    // The uniform keeps Direct3D's top-left terms, whatever the GL placement.
    float rect[4] = {static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
                     static_cast<float>(vp.Height)};
    program_->Set(Uniform::Viewport, rect);
    // Normalized device coordinates span 2 units over Width pixels, so 1/Width is half a pixel,
    // e.g. 0.00125 for 800.
    float halfPixel[2] = {1.0f / static_cast<float>(vp.Width), -1.0f / static_cast<float>(vp.Height)};
    program_->Set(Uniform::PixelOffset, halfPixel);
}

void Pipeline::ApplyTransforms(const DeviceState& state) {
    // World, then view, then projection in row-vector order. The normal matrix comes from
    // worldView because lighting is done in view space.
    D3DMATRIX worldView = Multiply(state.world, state.view);
    D3DMATRIX worldViewProj = Multiply(worldView, state.projection);
    program_->Set(Uniform::WorldView, &worldView.m[0][0]);
    program_->Set(Uniform::WorldViewProj, &worldViewProj.m[0][0]);
    program_->Set(Uniform::NormalMatrix, NormalMatrix(worldView).data());
}

void Pipeline::ApplyLights(const DeviceState& state) {
    // Lights are given in world space and lit in view space.
    std::array<float, 4 * kMaxLights> position{}, direction{}, diffuse{}, specular{}, ambient{}, attenuation{},
        spot{};
    std::int32_t count = 0;
    for (const auto& [index, entry] : state.lights) {
        if (!entry.enabled) continue;
        if (count == kMaxLights) break;
        const D3DLIGHT9& light = entry.light;
        // Each light occupies four consecutive floats in every array; slots past count stay zero.
        std::size_t at = static_cast<std::size_t>(count) * 4;
        auto place = [at](std::array<float, 4 * kMaxLights>& array, std::array<float, 4> value) {
            std::copy(value.begin(), value.end(), array.begin() + static_cast<std::ptrdiff_t>(at));
        };
        // Position and direction are both computed whatever the light type; the type itself
        // travels in spot's w.
        auto p = TransformPoint(light.Position, state.view);
        // The shader wants the direction towards the light: -Direction.
        auto d = Normalized(TransformDirection(light.Direction, state.view));
        place(position, {p[0], p[1], p[2], 1.0f});
        place(direction, {-d[0], -d[1], -d[2], 0.0f});
        place(diffuse, ColorOf(light.Diffuse));
        place(specular, ColorOf(light.Specular));
        place(ambient, ColorOf(light.Ambient));
        // Three attenuation coefficients with the range in w.
        place(attenuation, {light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Range});
        // Theta and Phi are full cone angles, so their halves are used, e.g. Phi = pi/2 gives
        // cos(pi/4), about 0.707.
        place(spot, {std::cos(light.Theta * 0.5f), std::cos(light.Phi * 0.5f), light.Falloff,
                     static_cast<float>(light.Type)});
        ++count;
    }
    program_->Set(Uniform::LightPosition, position.data());
    program_->Set(Uniform::LightDirection, direction.data());
    program_->Set(Uniform::LightDiffuse, diffuse.data());
    program_->Set(Uniform::LightSpecular, specular.data());
    program_->Set(Uniform::LightAmbient, ambient.data());
    program_->Set(Uniform::LightAttenuation, attenuation.data());
    program_->Set(Uniform::LightSpot, spot.data());
}

void Pipeline::ApplyMaterial(const DeviceState& state, const VertexLayout& layout) {
    const auto& render = state.render;
    bool colorVertex = render[D3DRS_COLORVERTEX] != FALSE;
    // Order is diffuse, ambient, specular, emissive, not the order of the render state numbers.
    std::int32_t sources[4] = {
        MaterialSource(render[D3DRS_DIFFUSEMATERIALSOURCE], colorVertex, layout),
        MaterialSource(render[D3DRS_AMBIENTMATERIALSOURCE], colorVertex, layout),
        MaterialSource(render[D3DRS_SPECULARMATERIALSOURCE], colorVertex, layout),
        MaterialSource(render[D3DRS_EMISSIVEMATERIALSOURCE], colorVertex, layout),
    };
    program_->Set(Uniform::MaterialSource, sources);
    const D3DMATERIAL9& material = state.material;
    program_->Set(Uniform::MaterialDiffuse, ColorOf(material.Diffuse).data());
    program_->Set(Uniform::MaterialAmbient, ColorOf(material.Ambient).data());
    program_->Set(Uniform::MaterialSpecular, ColorOf(material.Specular).data());
    program_->Set(Uniform::MaterialEmissive, ColorOf(material.Emissive).data());
    program_->Set(Uniform::MaterialPower, material.Power);
    // Recorded so Prepare can tell when a layout change requires the sources to be resolved again.
    lastDiffuse_ = layout.diffuse;
    lastSpecular_ = layout.specular;
}

void Pipeline::ApplyShading(const DeviceState& state) {
    const auto& render = state.render;
    program_->Set(Uniform::LocalViewer, std::int32_t{render[D3DRS_LOCALVIEWER] != FALSE});
    program_->Set(Uniform::GlobalAmbient, ColorOf(static_cast<D3DCOLOR>(render[D3DRS_AMBIENT])).data());
    // Only the low byte counts, giving 0..255; e.g. 0x180 sends 128.
    program_->Set(Uniform::AlphaRef, static_cast<std::int32_t>(render[D3DRS_ALPHAREF] & 0xFFu));
}

// Only sampler 0 is read, matching the single texture unit. Slots 0 to 3 are min filter, mag
// filter, wrap S and wrap T. An unknown address mode leaves the previous wrap in place.
void Pipeline::ApplySampler(const DeviceState& state) {
    const auto& sampler = state.sampler[0];
    SetSamplerParameter(0, GL_TEXTURE_MIN_FILTER,
                        static_cast<GLint>(MinFilter(sampler[D3DSAMP_MINFILTER], sampler[D3DSAMP_MIPFILTER])));
    SetSamplerParameter(1, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(MagFilter(sampler[D3DSAMP_MAGFILTER])));
    if (auto wrap = AddressMode(sampler[D3DSAMP_ADDRESSU]))
        SetSamplerParameter(2, GL_TEXTURE_WRAP_S, static_cast<GLint>(*wrap));
    if (auto wrap = AddressMode(sampler[D3DSAMP_ADDRESSV]))
        SetSamplerParameter(3, GL_TEXTURE_WRAP_T, static_cast<GLint>(*wrap));
}

void Pipeline::SetSamplerParameter(std::size_t slot, GLenum name, GLint value) {
    // samplerKnown_ tells a value never sent apart from a stored 0, so the first call always
    // reaches GL.
    if (samplerKnown_[slot] && samplerParameters_[slot] == value) return;
    samplerKnown_[slot] = true;
    samplerParameters_[slot] = value;
    GL_CALL(glSamplerParameteri(sampler_.Get(), name, value));
    ++shared_.counters.stateChanges;
}

void Pipeline::BindVertices(GLuint buffer, std::size_t offset, UINT stride, DWORD fvf, const VertexLayout& layout) {
    GlStateCache& cache = shared_.cache;
    // Returns early when buffer, offset, stride and fvf all match what the cache already holds.
    if (!cache.ChangeVertexSource(VertexSource{buffer, offset, stride, fvf})) return;
    cache.BindArrayBuffer(buffer);
    // Two calls for the position and for each of the four other elements.
    shared_.counters.stateChanges += 10;
    auto stridei = static_cast<GLsizei>(stride);
    // For buffer-sourced attributes GL takes the byte offset into the bound buffer in pointer
    // form.
    auto at = [offset](int element) {
        return reinterpret_cast<const void*>(offset + static_cast<std::size_t>(element));
    };
    GL_CALL(glEnableVertexAttribArray(kAttribPosition));
    // XYZRHW reads four floats (x, y, z, rhw); XYZ reads three.
    GL_CALL(glVertexAttribPointer(kAttribPosition, layout.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, stridei, at(0)));
    // An element the format lacks reads a constant: no normal, white diffuse
    // (Direct3D's colour of an uncoloured vertex), black specular, (0, 0).
    if (layout.normal >= 0) {
        GL_CALL(glEnableVertexAttribArray(kAttribNormal));
        GL_CALL(glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, stridei, at(layout.normal)));
    } else {
        GL_CALL(glDisableVertexAttribArray(kAttribNormal));
        GL_CALL(glVertexAttrib3f(kAttribNormal, 0.0f, 0.0f, 0.0f));
    }
    // A D3DCOLOR is a little-endian ARGB word: bytes B, G, R, A in memory,
    // which is what GL_BGRA as a size means.
    if (layout.diffuse >= 0) {
        GL_CALL(glEnableVertexAttribArray(kAttribDiffuse));
        // Normalized unsigned bytes arrive in the shader as 0..1.
        GL_CALL(glVertexAttribPointer(kAttribDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stridei, at(layout.diffuse)));
    } else {
        GL_CALL(glDisableVertexAttribArray(kAttribDiffuse));
        GL_CALL(glVertexAttrib4f(kAttribDiffuse, 1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (layout.specular >= 0) {
        GL_CALL(glEnableVertexAttribArray(kAttribSpecular));
        GL_CALL(glVertexAttribPointer(kAttribSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stridei,
                                      at(layout.specular)));
    } else {
        GL_CALL(glDisableVertexAttribArray(kAttribSpecular));
        GL_CALL(glVertexAttrib4f(kAttribSpecular, 0.0f, 0.0f, 0.0f, 0.0f));
    }
    if (layout.texCoord >= 0) {
        GL_CALL(glEnableVertexAttribArray(kAttribTexCoord));
        GL_CALL(glVertexAttribPointer(kAttribTexCoord, layout.texCoordComponents, GL_FLOAT, GL_FALSE, stridei,
                                      at(layout.texCoord)));
    } else {
        GL_CALL(glDisableVertexAttribArray(kAttribTexCoord));
        GL_CALL(glVertexAttrib2f(kAttribTexCoord, 0.0f, 0.0f));
    }
}

// Example: stride 24 and cursor 100 give first = (100 + 23) / 24 = 5, so the copy starts at byte
// 120. If 120 + bytes exceeds the capacity, the storage is replaced and the copy starts at 0; a
// single upload larger than the capacity grows it to bytes.
GLint Pipeline::StreamVertices(const void* data, std::size_t bytes, UINT stride, DWORD fvf,
                               const VertexLayout& layout) {
    GlStateCache& cache = shared_.cache;
    // glBufferData, the map and glBufferSubData all act on the GL_ARRAY_BUFFER binding, so stream_
    // must be bound first.
    cache.BindArrayBuffer(stream_.Get());
    // Vertices start on a multiple of the stride, so one attribute setup per
    // format serves every draw and the draw picks its first vertex.
    std::size_t first = (streamCursor_ + stride - 1) / stride;
    if (first * stride + bytes > streamCapacity_) {
        // Orphan the storage: draws still reading the old one keep it, and
        // writing from the start needs no wait.
        streamCapacity_ = std::max(streamCapacity_, bytes);
        GL_CALL(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streamCapacity_), nullptr, GL_STREAM_DRAW));
        first = 0;
    }
    auto offset = static_cast<GLintptr>(first * stride);
    // Within one storage the written ranges only move forward from the cursor, so a map never
    // covers an earlier upload in that storage; no synchronisation is requested.
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(bytes),
                                    GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    if (target) {
        std::memcpy(target, data, bytes);
        GL_CALL(glUnmapBuffer(GL_ARRAY_BUFFER));
    } else {
        GL_CALL(glBufferSubData(GL_ARRAY_BUFFER, offset, static_cast<GLsizeiptr>(bytes), data));
    }
    streamCursor_ = first * stride + bytes;
    ++shared_.counters.bufferUploads;
    shared_.counters.bufferUploadBytes += bytes;
    // Offset 0 and the fixed stride keep the vertex source unchanged from draw to draw of one
    // format, so BindVertices mostly returns early; the returned index is the draw's first vertex.
    BindVertices(stream_.Get(), 0, stride, fvf, layout);
    return static_cast<GLint>(first);
}

}  // namespace platform::gl
