// The GLSL program that stands in for Direct3D's fixed-function pipeline,
// its specialised variants and their uniforms.
//
// There is one GLSL source. What the device's state switches on or off
// (pre-transformed vertices, lighting and the type of each enabled light,
// specular, the texture stage's operations and arguments, the alpha test's
// compare function) is not read from uniforms but compiled in: each
// ProgramKey gets its own program, built from the source with those
// choices as #defines, so the driver runs only the code the state needs.
// The software rasteriser cannot fold a branch on a uniform; a variant has
// none left. Values (matrices, colours, light parameters, the alpha
// reference) stay uniforms.
//
// Each program remembers the uniform values last sent to it, so a draw
// uploads only what changed for the program it uses, also after switching
// between programs.
//
// What it does NOT do: build variants ahead of use (a state seen for the
// first time costs one compile), or keep more than kMaxPrograms of them
// (the one unused longest goes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_limits.h"
#include "platform/gl/gl_device.h"
#include "platform/gl/gl_objects.h"

namespace platform::gl {

constexpr int kMaxLights = int(kDeviceLimits.maxActiveLights);

// Vertex attribute locations.
enum Attribute : GLuint {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribTexCoord = 4,
};

// The choices a program variant is compiled for. Fields that cannot change
// the picture in a given state are left at zero (see MakeProgramKey in
// gl_pipeline.h), so states that draw alike share a variant.
struct ProgramKey {
    bool pretransformed = false;
    bool lighting = false;
    // Specular lighting (when lit) and its addition after the stage.
    bool specular = false;
    std::uint8_t lightCount = 0;
    // D3DLIGHTTYPE of each enabled light, in index order.
    std::array<std::uint8_t, kMaxLights> lightTypes{};
    // The stage samples its texture.
    bool textured = false;
    // That texture holds its rows bottom row first (GlTexture::RowsBottomUp).
    bool textureRowsBottomUp = false;
    // D3DTOP_* (DISABLE, SELECTARG1, SELECTARG2, MODULATE) and D3DTA_*
    // (DIFFUSE or TEXTURE) of stage 0; unused arguments are 0.
    std::uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
    std::uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    // D3DCMPFUNC of the alpha test; 0 when nothing is tested.
    std::uint8_t alphaFunc = 0;

    bool operator==(const ProgramKey&) const = default;
};

enum class Uniform {
    WorldViewProj,     // mat4
    WorldView,         // mat4
    NormalMatrix,      // mat3
    Viewport,          // vec4: X, Y, Width, Height in render-target pixels
    PixelOffset,       // vec2
    MaterialSource,    // ivec4: diffuse, ambient, specular, emissive
    MaterialDiffuse,   // vec4
    MaterialAmbient,   // vec4
    MaterialSpecular,  // vec4
    MaterialEmissive,  // vec4
    MaterialPower,     // float
    GlobalAmbient,     // vec4
    LocalViewer,       // int
    LightPosition,     // vec4[8]
    LightDirection,    // vec4[8]
    LightDiffuse,      // vec4[8]
    LightSpecular,     // vec4[8]
    LightAmbient,      // vec4[8]
    LightAttenuation,  // vec4[8]
    LightSpot,         // vec4[8]
    AlphaRef,          // int: 0..255
    Count
};

class FixedFunctionProgram {
public:
    explicit FixedFunctionProgram(Counters& counters) : counters_(counters) {}

    // Compiles and links the variant for key; false with the driver's log in
    // *error.
    bool Build(const ProgramKey& key, std::string* error);
    void Drop(bool contextAlive);
    GLuint Name() const { return program_.Get(); }

    // Each setter takes as many values as the uniform holds (see the list
    // above) and uploads them only when they differ from the last upload to
    // this program. Uniforms the variant does not use are skipped. The
    // program must be in use.
    void Set(Uniform uniform, const float* values);
    void Set(Uniform uniform, const std::int32_t* values);
    void Set(Uniform uniform, float value) { Set(uniform, &value); }
    void Set(Uniform uniform, std::int32_t value) { Set(uniform, &value); }

private:
    struct Slot {
        GLint location = -1;
        bool known = false;
        std::array<std::uint32_t, 4 * kMaxLights> last{};
    };

    bool Changed(Slot& slot, const void* values, std::size_t bytes);

    Counters& counters_;
    ProgramName program_;
    std::array<Slot, static_cast<std::size_t>(Uniform::Count)> slots_;
};

// The variants built so far, by key.
class ProgramCache {
public:
    static constexpr std::size_t kMaxPrograms = 32;

    explicit ProgramCache(Counters& counters) : counters_(counters) {}

    // The variant for key, built on first use; null, with the driver's log
    // in *error, when it does not build (asked again, it is not retried and
    // *error is left alone). A miss with the cache full deletes the variant
    // unused longest, never the one returned by the call before.
    FixedFunctionProgram* Get(const ProgramKey& key, std::string* error);
    void Drop(bool contextAlive);
    std::size_t Size() const { return entries_.size(); }
    // After variants were built: lets the driver's GLSL compiler go and gives
    // the memory it freed back to the system. Mesa keeps the IR of every
    // GLSL built-in function (some 6 MiB) from a context's first compile
    // until the context lets go of its compiler; variants are built rarely
    // (a state combination seen for the first time), and the next build
    // takes the compiler up again. The context must be current.
    void ReleaseCompiler();

private:
    void EvictLeastRecentlyUsed();

    struct Entry {
        ProgramKey key;
        std::unique_ptr<FixedFunctionProgram> program;
        std::uint64_t lastUse = 0;
    };

    Counters& counters_;
    std::vector<Entry> entries_;
    std::vector<ProgramKey> failed_;
    std::size_t lastHit_ = 0;
    std::uint64_t clock_ = 0;
    bool compiledSinceRelease_ = false;
};

}  // namespace platform::gl
