// The one GLSL program that stands in for Direct3D's fixed-function pipeline,
// and its uniforms.
//
// The program reads everything from uniforms; the device fills them from its
// states (gl_pipeline.cpp). Each uniform remembers the value last sent, so a
// draw uploads only what changed since the previous one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/gl/gl_device.h"
#include "platform/gl/gl_objects.h"

namespace platform::gl {

constexpr int kMaxLights = 8;

// Vertex attribute locations.
enum Attribute : GLuint {
    kAttribPosition = 0,
    kAttribNormal = 1,
    kAttribDiffuse = 2,
    kAttribSpecular = 3,
    kAttribTexCoord = 4,
};

enum class Uniform {
    WorldViewProj,     // mat4
    WorldView,         // mat4
    NormalMatrix,      // mat3
    Pretransformed,    // int
    Viewport,          // vec4: X, Y, Width, Height in render-target pixels
    PixelOffset,       // vec2
    Lighting,          // int
    MaterialSource,    // ivec4: diffuse, ambient, specular, emissive
    MaterialDiffuse,   // vec4
    MaterialAmbient,   // vec4
    MaterialSpecular,  // vec4
    MaterialEmissive,  // vec4
    MaterialPower,     // float
    GlobalAmbient,     // vec4
    SpecularEnable,    // int
    LocalViewer,       // int
    LightCount,        // int
    LightPosition,     // vec4[8]
    LightDirection,    // vec4[8]
    LightDiffuse,      // vec4[8]
    LightSpecular,     // vec4[8]
    LightAmbient,      // vec4[8]
    LightAttenuation,  // vec4[8]
    LightSpot,         // vec4[8]
    Textured,          // int
    ColorStage,        // ivec3: op, arg1, arg2
    AlphaStage,        // ivec3
    AlphaTest,         // ivec3: enabled, compare function, reference
    SpecularAdd,       // int
    Count
};

class FixedFunctionProgram {
public:
    explicit FixedFunctionProgram(Counters& counters) : counters_(counters) {}

    // Compiles and links; false with the driver's log in *error.
    bool Build(std::string* error);
    void Drop(bool contextAlive);
    GLuint Name() const { return program_.Get(); }

    // Each setter takes as many values as the uniform holds (see the list
    // above) and uploads them only when they differ from the last upload.
    // The program must be in use.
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

}  // namespace platform::gl
