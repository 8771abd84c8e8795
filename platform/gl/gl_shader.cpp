#include "platform/gl/gl_shader.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace platform::gl {

namespace {

// Matrices arrive as Direct3D stores them: row-vector, row-major. Uploaded
// without transposing, GLSL reads that array column-major, i.e. sees M^T, and
// M^T * v equals (v * M)^T: "matrix * vector" in GLSL is Direct3D's
// "vector * matrix". No transpose anywhere.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;
uniform bool uPretransformed;
uniform vec4 uViewport;
uniform vec2 uPixelOffset;
uniform bool uLighting;
uniform ivec4 uMaterialSource;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform bool uSpecularEnable;
uniform bool uLocalViewer;
uniform int uLightCount;
uniform vec4 uLightPosition[8];
uniform vec4 uLightDirection[8];
uniform vec4 uLightDiffuse[8];
uniform vec4 uLightSpecular[8];
uniform vec4 uLightAmbient[8];
uniform vec4 uLightAttenuation[8];
uniform vec4 uLightSpot[8];

out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTexCoord;

const int kSpot = 2;
const int kDirectional = 3;

vec4 MaterialColor(int source, vec4 material) {
    if (source == 1) return aDiffuse;
    if (source == 2) return aSpecular;
    return material;
}

// XYZRHW positions are render-target pixels, y down, whose centres sit on
// integer coordinates (GL's sit on .5): shift by half a pixel and express
// them in the viewport's normalised coordinates. 1/rhw as w keeps texture
// interpolation perspective-correct.
vec4 PretransformedPosition() {
    vec2 ndc = vec2(2.0 * (aPosition.x + 0.5 - uViewport.x) / uViewport.z - 1.0,
                    1.0 - 2.0 * (aPosition.y + 0.5 - uViewport.y) / uViewport.w);
    float w = aPosition.w > 0.0 ? 1.0 / aPosition.w : 1.0;
    return vec4(ndc, 2.0 * aPosition.z - 1.0, 1.0) * w;
}

// The spot cone: full inside Theta, nothing outside Phi, and between them
// ((rho - cos(Phi/2)) / (cos(Theta/2) - cos(Phi/2)))^Falloff.
float SpotFactor(int i, vec3 toLight) {
    float rho = dot(uLightDirection[i].xyz, toLight);
    float cosHalfTheta = uLightSpot[i].x;
    float cosHalfPhi = uLightSpot[i].y;
    if (rho > cosHalfTheta) return 1.0;
    if (rho <= cosHalfPhi) return 0.0;
    float t = (rho - cosHalfPhi) / (cosHalfTheta - cosHalfPhi);
    return uLightSpot[i].z == 1.0 ? t : pow(t, uLightSpot[i].z);
}

void LightVertex() {
    vec3 P = (uWorldView * vec4(aPosition.xyz, 1.0)).xyz;
    vec3 N = uNormalMatrix * aNormal;
    float normalLength = length(N);
    if (normalLength > 0.0) N /= normalLength;
    vec4 md = MaterialColor(uMaterialSource.x, uMaterialDiffuse);
    vec4 ma = MaterialColor(uMaterialSource.y, uMaterialAmbient);
    vec4 ms = MaterialColor(uMaterialSource.z, uMaterialSpecular);
    vec4 me = MaterialColor(uMaterialSource.w, uMaterialEmissive);
    // The camera sits at the origin of view space and looks along +z.
    vec3 toViewer = uLocalViewer && length(P) > 0.0 ? normalize(-P) : vec3(0.0, 0.0, -1.0);

    vec3 ambient = uGlobalAmbient.rgb;
    vec3 diffuse = vec3(0.0);
    vec3 specular = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        int type = int(uLightSpot[i].w);
        vec3 L = uLightDirection[i].xyz;
        float factor = 1.0;
        if (type != kDirectional) {
            vec3 toLight = uLightPosition[i].xyz - P;
            float d = length(toLight);
            vec4 attenuation = uLightAttenuation[i];
            if (d > attenuation.w) continue;
            L = d > 0.0 ? toLight / d : -toViewer;
            float denominator = attenuation.x + attenuation.y * d + attenuation.z * d * d;
            factor = denominator > 0.0 ? 1.0 / denominator : 1.0;
            if (type == kSpot) factor *= SpotFactor(i, L);
        }
        ambient += uLightAmbient[i].rgb * factor;
        float nDotL = max(dot(N, L), 0.0);
        diffuse += uLightDiffuse[i].rgb * nDotL * factor;
        if (uSpecularEnable && nDotL > 0.0) {
            vec3 halfway = L + toViewer;
            float nDotH = length(halfway) > 0.0 ? max(dot(N, normalize(halfway)), 0.0) : 0.0;
            float highlight = uMaterialPower > 0.0 ? pow(nDotH, uMaterialPower) : 1.0;
            specular += uLightSpecular[i].rgb * highlight * factor;
        }
    }
    vDiffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * diffuse, md.a), 0.0, 1.0);
    vSpecular = clamp(vec4(ms.rgb * specular, 0.0), 0.0, 1.0);
}

void main() {
    vTexCoord = aTexCoord;
    if (uPretransformed) {
        gl_Position = PretransformedPosition();
        vDiffuse = aDiffuse;
        vSpecular = aSpecular;
        return;
    }
    vec4 clip = uWorldViewProj * vec4(aPosition.xyz, 1.0);
    // Direct3D maps normalised x = -1 to the left edge of the viewport with
    // pixel centres on integer coordinates; GL's centres are half a pixel in.
    clip.xy += uPixelOffset * clip.w;
    // Direct3D clips z to 0..w, GL to -w..w.
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
    if (uLighting) {
        LightVertex();
    } else {
        vDiffuse = aDiffuse;
        vSpecular = aSpecular;
    }
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform bool uTextured;
uniform ivec3 uColorStage;
uniform ivec3 uAlphaStage;
uniform ivec3 uAlphaTest;
uniform bool uSpecularAdd;

out vec4 fragColor;

const int kDisable = 1;
const int kSelectArg1 = 2;
const int kSelectArg2 = 3;
const int kModulate = 4;
const int kArgTexture = 2;

// At stage 0 the current colour is the diffuse colour.
vec4 Argument(int argument, vec4 texel) { return argument == kArgTexture ? texel : vDiffuse; }

vec4 Combine(ivec3 stage, vec4 texel) {
    vec4 a1 = Argument(stage.y, texel);
    vec4 a2 = Argument(stage.z, texel);
    if (stage.x == kSelectArg1) return a1;
    if (stage.x == kSelectArg2) return a2;
    if (stage.x == kModulate) return a1 * a2;
    return vDiffuse;
}

// Direct3D compares 8-bit alpha against an 8-bit reference.
bool AlphaPasses(float alpha) {
    int a = int(alpha * 255.0 + 0.5);
    int reference = uAlphaTest.z;
    switch (uAlphaTest.y) {
    case 1: return false;
    case 2: return a < reference;
    case 3: return a == reference;
    case 4: return a <= reference;
    case 5: return a > reference;
    case 6: return a != reference;
    case 7: return a >= reference;
    default: return true;
    }
}

void main() {
    vec4 texel = uTextured ? texture(uTexture, vTexCoord) : vec4(1.0);
    vec4 color = vDiffuse;
    if (uColorStage.x != kDisable) {
        color.rgb = Combine(uColorStage, texel).rgb;
        if (uAlphaStage.x != kDisable) color.a = Combine(uAlphaStage, texel).a;
    }
    if (uSpecularAdd) color.rgb = min(color.rgb + vSpecular.rgb, vec3(1.0));
    if (uAlphaTest.x != 0 && !AlphaPasses(color.a)) discard;
    fragColor = color;
}
)";

enum class Kind { Int, IVec3, IVec4, Float, Vec2, Vec4, Mat3, Mat4, Vec4Array };

struct UniformInfo {
    const char* name;
    Kind kind;
};

constexpr std::array<UniformInfo, static_cast<std::size_t>(Uniform::Count)> kUniforms{{
    {"uWorldViewProj", Kind::Mat4},
    {"uWorldView", Kind::Mat4},
    {"uNormalMatrix", Kind::Mat3},
    {"uPretransformed", Kind::Int},
    {"uViewport", Kind::Vec4},
    {"uPixelOffset", Kind::Vec2},
    {"uLighting", Kind::Int},
    {"uMaterialSource", Kind::IVec4},
    {"uMaterialDiffuse", Kind::Vec4},
    {"uMaterialAmbient", Kind::Vec4},
    {"uMaterialSpecular", Kind::Vec4},
    {"uMaterialEmissive", Kind::Vec4},
    {"uMaterialPower", Kind::Float},
    {"uGlobalAmbient", Kind::Vec4},
    {"uSpecularEnable", Kind::Int},
    {"uLocalViewer", Kind::Int},
    {"uLightCount", Kind::Int},
    {"uLightPosition", Kind::Vec4Array},
    {"uLightDirection", Kind::Vec4Array},
    {"uLightDiffuse", Kind::Vec4Array},
    {"uLightSpecular", Kind::Vec4Array},
    {"uLightAmbient", Kind::Vec4Array},
    {"uLightAttenuation", Kind::Vec4Array},
    {"uLightSpot", Kind::Vec4Array},
    {"uTextured", Kind::Int},
    {"uColorStage", Kind::IVec3},
    {"uAlphaStage", Kind::IVec3},
    {"uAlphaTest", Kind::IVec3},
    {"uSpecularAdd", Kind::Int},
}};

std::size_t ComponentCount(Kind kind) {
    switch (kind) {
    case Kind::Int:
    case Kind::Float: return 1;
    case Kind::Vec2: return 2;
    case Kind::IVec3: return 3;
    case Kind::IVec4:
    case Kind::Vec4: return 4;
    case Kind::Mat3: return 9;
    case Kind::Mat4: return 16;
    case Kind::Vec4Array: return 4 * kMaxLights;
    }
    return 0;
}

GLuint Compile(GLenum type, const char* source, std::string* error) {
    ShaderName shader(glCreateShader(type));
    GL_CALL(glShaderSource(shader.Get(), 1, &source, nullptr));
    GL_CALL(glCompileShader(shader.Get()));
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &ok);
    if (ok) {
        GLuint name = shader.Get();
        shader.Abandon();
        return name;
    }
    std::vector<char> log(4096);
    glGetShaderInfoLog(shader.Get(), static_cast<GLsizei>(log.size()), nullptr, log.data());
    *error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    return 0;
}

}  // namespace

bool FixedFunctionProgram::Build(std::string* error) {
    ShaderName vertex(Compile(GL_VERTEX_SHADER, kVertexShader, error));
    if (!vertex) return false;
    ShaderName fragment(Compile(GL_FRAGMENT_SHADER, kFragmentShader, error));
    if (!fragment) return false;
    ProgramName program(glCreateProgram());
    GL_CALL(glAttachShader(program.Get(), vertex.Get()));
    GL_CALL(glAttachShader(program.Get(), fragment.Get()));
    GL_CALL(glBindFragDataLocation(program.Get(), 0, "fragColor"));
    GL_CALL(glLinkProgram(program.Get()));
    GLint ok = GL_FALSE;
    glGetProgramiv(program.Get(), GL_LINK_STATUS, &ok);
    if (!ok) {
        std::vector<char> log(4096);
        glGetProgramInfoLog(program.Get(), static_cast<GLsizei>(log.size()), nullptr, log.data());
        *error = std::string("link: ") + log.data();
        return false;
    }
    program_ = std::move(program);
    for (std::size_t i = 0; i < kUniforms.size(); ++i)
        slots_[i] = Slot{glGetUniformLocation(program_.Get(), kUniforms[i].name)};
    // The sampler reads texture unit 0, the only unit the device uses.
    GLint samplerLocation = glGetUniformLocation(program_.Get(), "uTexture");
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    GL_CALL(glUseProgram(program_.Get()));
    GL_CALL(glUniform1i(samplerLocation, 0));
    GL_CALL(glUseProgram(static_cast<GLuint>(current)));
    return true;
}

void FixedFunctionProgram::Drop(bool contextAlive) {
    if (contextAlive)
        program_.Reset();
    else
        program_.Abandon();
    for (Slot& slot : slots_) slot = Slot{};
}

bool FixedFunctionProgram::Changed(Slot& slot, const void* values, std::size_t bytes) {
    if (slot.location < 0) return false;
    if (slot.known && std::memcmp(slot.last.data(), values, bytes) == 0) return false;
    std::memcpy(slot.last.data(), values, bytes);
    slot.known = true;
    ++counters_.uniformUploads;
    return true;
}

void FixedFunctionProgram::Set(Uniform uniform, const float* values) {
    auto index = static_cast<std::size_t>(uniform);
    Kind kind = kUniforms[index].kind;
    Slot& slot = slots_[index];
    if (!Changed(slot, values, ComponentCount(kind) * sizeof(float))) return;
    switch (kind) {
    case Kind::Float: GL_CALL(glUniform1fv(slot.location, 1, values)); break;
    case Kind::Vec2: GL_CALL(glUniform2fv(slot.location, 1, values)); break;
    case Kind::Vec4: GL_CALL(glUniform4fv(slot.location, 1, values)); break;
    case Kind::Mat3: GL_CALL(glUniformMatrix3fv(slot.location, 1, GL_FALSE, values)); break;
    case Kind::Mat4: GL_CALL(glUniformMatrix4fv(slot.location, 1, GL_FALSE, values)); break;
    case Kind::Vec4Array: GL_CALL(glUniform4fv(slot.location, kMaxLights, values)); break;
    default: assert(!"an int uniform set with floats"); break;
    }
}

void FixedFunctionProgram::Set(Uniform uniform, const std::int32_t* values) {
    auto index = static_cast<std::size_t>(uniform);
    Kind kind = kUniforms[index].kind;
    Slot& slot = slots_[index];
    if (!Changed(slot, values, ComponentCount(kind) * sizeof(std::int32_t))) return;
    switch (kind) {
    case Kind::Int: GL_CALL(glUniform1iv(slot.location, 1, values)); break;
    case Kind::IVec3: GL_CALL(glUniform3iv(slot.location, 1, values)); break;
    case Kind::IVec4: GL_CALL(glUniform4iv(slot.location, 1, values)); break;
    default: assert(!"a float uniform set with ints"); break;
    }
}

}  // namespace platform::gl
