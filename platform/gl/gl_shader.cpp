/*
 * Holds the GLSL source of the fixed-function vertex and fragment stages and builds one program
 * per ProgramKey by putting a block of #defines before each stage's body.
 * FixedFunctionProgram::Build compiles and links a variant, then looks up the location of every
 * uniform in kUniforms. Set sends a uniform only when its bytes differ from the last ones sent. GL
 * applies glUniform calls to the program in use, so the caller must have bound this one first.
 * ProgramCache keeps the built variants by key, remembers keys that failed to build, and evicts
 * the least recently used variant when full; Drop clears everything when the GL objects go.
 */
#include "platform/gl/gl_shader.h"

#include <malloc.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <vector>

namespace platform::gl {

namespace {

// The two stages of the fixed-function program. They learn the choices of a
// ProgramKey from the #defines BuildDefines puts before them: every #if
// below is one of those choices, the rest is the same in every variant.
//
// Matrices arrive as Direct3D stores them: row-vector, row-major. Uploaded
// without transposing, GLSL reads that array column-major, i.e. sees M^T, and
// M^T * v equals (v * M)^T: "matrix * vector" in GLSL is Direct3D's
// "vector * matrix". No transpose anywhere.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec2 aTexCoord;

uniform mat4 uWorldViewProj;
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;
uniform vec4 uViewport;
uniform vec2 uPixelOffset;
uniform ivec4 uMaterialSource;
uniform vec4 uMaterialDiffuse;
uniform vec4 uMaterialAmbient;
uniform vec4 uMaterialSpecular;
uniform vec4 uMaterialEmissive;
uniform float uMaterialPower;
uniform vec4 uGlobalAmbient;
uniform bool uLocalViewer;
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

// Adds light i, of a type fixed by the variant, to the sums.
void AddLight(int i, int type, vec3 P, vec3 N, vec3 toViewer, inout vec3 ambient, inout vec3 diffuse,
              inout vec3 specular) {
    vec3 L = uLightDirection[i].xyz;
    float factor = 1.0;
    if (type != kDirectional) {
        vec3 toLight = uLightPosition[i].xyz - P;
        float d = length(toLight);
        vec4 attenuation = uLightAttenuation[i];
        if (d > attenuation.w) return;
        L = d > 0.0 ? toLight / d : -toViewer;
        float denominator = attenuation.x + attenuation.y * d + attenuation.z * d * d;
        factor = denominator > 0.0 ? 1.0 / denominator : 1.0;
        if (type == kSpot) factor *= SpotFactor(i, L);
    }
    ambient += uLightAmbient[i].rgb * factor;
    float nDotL = max(dot(N, L), 0.0);
    diffuse += uLightDiffuse[i].rgb * nDotL * factor;
#if SPECULAR
    if (nDotL > 0.0) {
        vec3 halfway = L + toViewer;
        float nDotH = length(halfway) > 0.0 ? max(dot(N, normalize(halfway)), 0.0) : 0.0;
        float highlight = uMaterialPower > 0.0 ? pow(nDotH, uMaterialPower) : 1.0;
        specular += uLightSpecular[i].rgb * highlight * factor;
    }
#endif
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
#if LIGHT_COUNT > 0
    AddLight(0, LIGHT_TYPE_0, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 1
    AddLight(1, LIGHT_TYPE_1, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 2
    AddLight(2, LIGHT_TYPE_2, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 3
    AddLight(3, LIGHT_TYPE_3, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 4
    AddLight(4, LIGHT_TYPE_4, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 5
    AddLight(5, LIGHT_TYPE_5, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 6
    AddLight(6, LIGHT_TYPE_6, P, N, toViewer, ambient, diffuse, specular);
#endif
#if LIGHT_COUNT > 7
    AddLight(7, LIGHT_TYPE_7, P, N, toViewer, ambient, diffuse, specular);
#endif
    vDiffuse = clamp(vec4(me.rgb + ma.rgb * ambient + md.rgb * diffuse, md.a), 0.0, 1.0);
    vSpecular = clamp(vec4(ms.rgb * specular, 0.0), 0.0, 1.0);
}

void main() {
    vTexCoord = aTexCoord;
#if PRETRANSFORMED
    gl_Position = PretransformedPosition();
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
#else
    vec4 clip = uWorldViewProj * vec4(aPosition.xyz, 1.0);
    // Direct3D maps normalised x = -1 to the left edge of the viewport with
    // pixel centres on integer coordinates; GL's centres are half a pixel in.
    clip.xy += uPixelOffset * clip.w;
    // Direct3D clips z to 0..w, GL to -w..w.
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
#if LIGHTING
    LightVertex();
#else
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
#endif
#endif
}
)";

// The fragment stage samples the texture, with v flipped when the rows are bottom-up, and builds
// stage 0's colour and alpha from the texel and the diffuse colour. It adds specular, clamped to
// 1, then applies the alpha test. ALPHA_OP only counts while COLOR_OP is not 1. Combine returns
// the diffuse colour for any op it does not know. Example: alpha 0.5 becomes int(127.5 + 0.5) =
// 128, so with ALPHA_FUNC 5 (a > ref) and uAlphaRef 128 the fragment is discarded. ALPHA_FUNC 0
// skips the test, and any value without a branch discards every fragment.
constexpr const char* kFragmentShader = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTexCoord;

uniform sampler2D uTexture;
uniform int uAlphaRef;

out vec4 fragColor;

const int kSelectArg1 = 2;
const int kSelectArg2 = 3;
const int kModulate = 4;
const int kArgTexture = 2;

// At stage 0 the current colour is the diffuse colour.
vec4 Argument(int argument, vec4 texel) { return argument == kArgTexture ? texel : vDiffuse; }

vec4 Combine(int op, int arg1, int arg2, vec4 texel) {
    if (op == kSelectArg1) return Argument(arg1, texel);
    if (op == kSelectArg2) return Argument(arg2, texel);
    if (op == kModulate) return Argument(arg1, texel) * Argument(arg2, texel);
    return vDiffuse;
}

// Direct3D compares 8-bit alpha against an 8-bit reference.
bool AlphaPasses(float alpha) {
    int a = int(alpha * 255.0 + 0.5);
#if ALPHA_FUNC == 2
    return a < uAlphaRef;
#elif ALPHA_FUNC == 3
    return a == uAlphaRef;
#elif ALPHA_FUNC == 4
    return a <= uAlphaRef;
#elif ALPHA_FUNC == 5
    return a > uAlphaRef;
#elif ALPHA_FUNC == 6
    return a != uAlphaRef;
#elif ALPHA_FUNC == 7
    return a >= uAlphaRef;
#else
    return false;
#endif
}

void main() {
#if TEXTURED && TEXTURE_ROWS_BOTTOM_UP
    // The texture's first row is the picture's bottom one (a DIB's order):
    // v = 0, the top, lies at t = 1.
    vec4 texel = texture(uTexture, vec2(vTexCoord.x, 1.0 - vTexCoord.y));
#elif TEXTURED
    vec4 texel = texture(uTexture, vTexCoord);
#else
    vec4 texel = vec4(1.0);
#endif
    vec4 color = vDiffuse;
#if COLOR_OP != 1
    color.rgb = Combine(COLOR_OP, COLOR_ARG1, COLOR_ARG2, texel).rgb;
#if ALPHA_OP != 1
    color.a = Combine(ALPHA_OP, ALPHA_ARG1, ALPHA_ARG2, texel).a;
#endif
#endif
#if SPECULAR
    color.rgb = min(color.rgb + vSpecular.rgb, vec3(1.0));
#endif
#if ALPHA_FUNC != 0
    if (!AlphaPasses(color.a)) discard;
#endif
    fragColor = color;
}
)";

// The #version line and one #define per choice of the key.
std::string BuildDefines(const ProgramKey& key) {
    // #version must be the first line the compiler sees. It therefore heads the defines string,
    // which Compile passes ahead of the body.
    std::string text = "#version 330 core\n";
    // Each choice becomes one line, and a bool becomes 0 or 1. A lightCount of 2 gives "#define
    // LIGHT_COUNT 2", and a false specular gives "#define SPECULAR 0", which removes the #if
    // SPECULAR blocks.
    auto define = [&text](const std::string& name, int value) {
        text += "#define " + name + " " + std::to_string(value) + "\n";
    };
    define("PRETRANSFORMED", key.pretransformed);
    define("LIGHTING", key.lighting);
    define("SPECULAR", key.specular);
    define("LIGHT_COUNT", key.lightCount);
    // Every LIGHT_TYPE_i up to kMaxLights is defined, even past lightCount. The types past
    // LIGHT_COUNT simply go unused, because their AddLight lines are compiled out.
    for (int i = 0; i < kMaxLights; ++i) define("LIGHT_TYPE_" + std::to_string(i), key.lightTypes[i]);
    define("TEXTURED", key.textured);
    define("TEXTURE_ROWS_BOTTOM_UP", key.textureRowsBottomUp);
    define("COLOR_OP", key.colorOp);
    define("COLOR_ARG1", key.colorArg1);
    define("COLOR_ARG2", key.colorArg2);
    define("ALPHA_OP", key.alphaOp);
    define("ALPHA_ARG1", key.alphaArg1);
    define("ALPHA_ARG2", key.alphaArg2);
    define("ALPHA_FUNC", key.alphaFunc);
    return text;
}

// Tells Set which glUniform call to make and, through ComponentCount, how many values to compare
// against the last upload.
enum class Kind { Int, IVec4, Float, Vec2, Vec4, Mat3, Mat4, Vec4Array };

struct UniformInfo {
    const char* name;
    Kind kind;
};

// Indexed by static_cast<std::size_t>(Uniform), so the entries must follow the Uniform enum's
// order with one per member. uLocalViewer is a GLSL bool but is set as an Int, which glUniform1iv
// accepts for bool uniforms.
constexpr std::array<UniformInfo, static_cast<std::size_t>(Uniform::Count)> kUniforms{{
    {"uWorldViewProj", Kind::Mat4},
    {"uWorldView", Kind::Mat4},
    {"uNormalMatrix", Kind::Mat3},
    {"uViewport", Kind::Vec4},
    {"uPixelOffset", Kind::Vec2},
    {"uMaterialSource", Kind::IVec4},
    {"uMaterialDiffuse", Kind::Vec4},
    {"uMaterialAmbient", Kind::Vec4},
    {"uMaterialSpecular", Kind::Vec4},
    {"uMaterialEmissive", Kind::Vec4},
    {"uMaterialPower", Kind::Float},
    {"uGlobalAmbient", Kind::Vec4},
    {"uLocalViewer", Kind::Int},
    {"uLightPosition", Kind::Vec4Array},
    {"uLightDirection", Kind::Vec4Array},
    {"uLightDiffuse", Kind::Vec4Array},
    {"uLightSpecular", Kind::Vec4Array},
    {"uLightAmbient", Kind::Vec4Array},
    {"uLightAttenuation", Kind::Vec4Array},
    {"uLightSpot", Kind::Vec4Array},
    {"uAlphaRef", Kind::Int},
}};

// Gives the number of floats or ints behind one Set call. For example, Mat3 is 9 values (36 bytes
// compared), and a Vec4Array is 4 per light for kMaxLights lights, matching the count passed to
// glUniform4fv.
std::size_t ComponentCount(Kind kind) {
    switch (kind) {
    case Kind::Int:
    case Kind::Float: return 1;
    case Kind::Vec2: return 2;
    case Kind::IVec4:
    case Kind::Vec4: return 4;
    case Kind::Mat3: return 9;
    case Kind::Mat4: return 16;
    case Kind::Vec4Array: return 4 * kMaxLights;
    }
    // Reached only for a value outside the enum; every Kind returns inside the switch.
    return 0;
}

GLuint Compile(GLenum type, const std::string& defines, const char* body, std::string* error) {
    // ShaderName owns the new name, so it is deleted on the failure path when shader goes out of
    // scope.
    ShaderName shader(glCreateShader(type));
    // Two strings make up the source: the defines first (so #version leads), then the body. The
    // nullptr lengths mean both strings are null-terminated.
    const char* parts[2] = {defines.c_str(), body};
    GL_CALL(glShaderSource(shader.Get(), 2, parts, nullptr));
    GL_CALL(glCompileShader(shader.Get()));
    GLint ok = GL_FALSE;
    glGetShaderiv(shader.Get(), GL_COMPILE_STATUS, &ok);
    // Abandon makes shader forget the name, so it reaches the caller undeleted. Build wraps it in
    // its own ShaderName.
    if (ok) {
        GLuint name = shader.Get();
        shader.Abandon();
        return name;
    }
    // glGetShaderInfoLog writes at most the buffer's size, including the terminator, so a longer
    // log is cut short but log.data() stays a terminated string.
    std::vector<char> log(4096);
    glGetShaderInfoLog(shader.Get(), static_cast<GLsizei>(log.size()), nullptr, log.data());
    *error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
    // Zero tells Build the compile failed; *error has just been set.
    return 0;
}

}  // namespace

// ----------------------------------------------------------------- program

bool FixedFunctionProgram::Build(const ProgramKey& key, std::string* error) {
    const std::string defines = BuildDefines(key);
    ShaderName vertex(Compile(GL_VERTEX_SHADER, defines, kVertexShader, error));
    // A failed vertex compile returns before the fragment stage is tried, so *error describes the
    // first stage that failed.
    if (!vertex) return false;
    ShaderName fragment(Compile(GL_FRAGMENT_SHADER, defines, kFragmentShader, error));
    if (!fragment) return false;
    ProgramName program(glCreateProgram());
    GL_CALL(glAttachShader(program.Get(), vertex.Get()));
    GL_CALL(glAttachShader(program.Get(), fragment.Get()));
    // A fragment output location only takes effect at link time, so it is bound before
    // glLinkProgram.
    GL_CALL(glBindFragDataLocation(program.Get(), 0, "fragColor"));
    GL_CALL(glLinkProgram(program.Get()));
    GLint ok = GL_FALSE;
    glGetProgramiv(program.Get(), GL_LINK_STATUS, &ok);
    // On a failed link, program, vertex and fragment are all deleted as they leave scope, and
    // program_ keeps whatever it held before.
    if (!ok) {
        std::vector<char> log(4096);
        glGetProgramInfoLog(program.Get(), static_cast<GLsizei>(log.size()), nullptr, log.data());
        *error = std::string("link: ") + log.data();
        return false;
    }
    // The shader names are deleted when this function returns. A linked program keeps its
    // executable without them.
    program_ = std::move(program);
    // An absent or unused uniform gets location -1. In a variant without LIGHTING, for example,
    // the light arrays are compiled out, and Changed then skips them. An array's base name gives
    // element 0, from which glUniform4fv fills consecutive elements.
    for (std::size_t i = 0; i < kUniforms.size(); ++i)
        slots_[i] = Slot{glGetUniformLocation(program_.Get(), kUniforms[i].name)};
    // The sampler reads texture unit 0, the only unit the device uses; 0 is
    // also every sampler uniform's initial value, so nothing needs setting.
    ++counters_.programBuilds;
    // programBuilds counts only successful builds.
    return true;
}

// With a live context the program is deleted. After a lost context the name is only forgotten,
// because the context took the object with it.
void FixedFunctionProgram::Drop(bool contextAlive) {
    if (contextAlive)
        program_.Reset();
    else
        program_.Abandon();
    // A rebuilt program starts with GL's default uniform values. Forgetting what was last sent
    // therefore makes the next Set of each uniform upload again instead of being skipped as
    // unchanged.
    for (Slot& slot : slots_) slot = Slot{};
}

// Returns true when the uniform must be sent and records the new bytes as sent. Unused locations
// and repeats of the last bytes are skipped, and only real uploads raise uniformUploads.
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
    // The size compared is the kind's count times the element size. A Mat4 compares 64 bytes, so
    // values must point to at least that many.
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

// The int counterpart of Set, for Int and IVec4 uniforms such as uAlphaRef and uMaterialSource.
void FixedFunctionProgram::Set(Uniform uniform, const std::int32_t* values) {
    auto index = static_cast<std::size_t>(uniform);
    Kind kind = kUniforms[index].kind;
    Slot& slot = slots_[index];
    if (!Changed(slot, values, ComponentCount(kind) * sizeof(std::int32_t))) return;
    switch (kind) {
    case Kind::Int: GL_CALL(glUniform1iv(slot.location, 1, values)); break;
    case Kind::IVec4: GL_CALL(glUniform4iv(slot.location, 1, values)); break;
    default: assert(!"a float uniform set with ints"); break;
    }
}

// ------------------------------------------------------------------- cache

FixedFunctionProgram* ProgramCache::Get(const ProgramKey& key, std::string* error) {
    // clock_ rises on every call. Each call stamps at most one entry, so no two entries share a
    // lastUse and the least recently used is always unique.
    ++clock_;
    // A run of draws mostly asks for the variant it asked for last.
    if (lastHit_ < entries_.size() && entries_[lastHit_].key == key) {
        entries_[lastHit_].lastUse = clock_;
        return entries_[lastHit_].program.get();
    }
    // The linear search also moves lastHit_, so the next call of a run takes the fast path above.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!(entries_[i].key == key)) continue;
        lastHit_ = i;
        entries_[i].lastUse = clock_;
        return entries_[i].program.get();
    }
    // A key that failed before returns null at once, without compiling again, and leaves *error as
    // it was.
    if (std::find(failed_.begin(), failed_.end(), key) != failed_.end()) return nullptr;
    // Set before Build because the compiler has been used even if the build fails, so
    // ReleaseCompiler will run.
    compiledSinceRelease_ = true;
    auto program = std::make_unique<FixedFunctionProgram>(counters_);
    if (!program->Build(key, error)) {
        failed_.push_back(key);
        return nullptr;
    }
    // Evicting before the push keeps the cache at kMaxPrograms at most. Because erase shifts
    // indices, lastHit_ is set again below.
    if (entries_.size() >= kMaxPrograms) EvictLeastRecentlyUsed();
    entries_.push_back(Entry{key, std::move(program), clock_});
    lastHit_ = entries_.size() - 1;
    return entries_.back().program.get();
}

// Does nothing unless a compile happened since the last call, so calling it once a frame costs
// nothing when no variant was built.
void ProgramCache::ReleaseCompiler() {
    if (!compiledSinceRelease_) return;
    compiledSinceRelease_ = false;
    GL_CALL(glReleaseShaderCompiler());
    malloc_trim(0);  // free() keeps what it can reuse; the built-ins went in one piece
}

// The entry with the smallest lastUse goes. With stamps 3, 7 and 5, the one stamped 3 is dropped.
// Drop(true) deletes its GL program because eviction only happens inside Get, while GL is in use.
void ProgramCache::EvictLeastRecentlyUsed() {
    // The variant in use was used last, so it is never the one that goes.
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    oldest->program->Drop(true);
    entries_.erase(oldest);
}

// Clearing failed_ lets a key that failed on the old context be tried again on the new one.
// Setting lastHit_ to 0 is harmless, because the bounds check in Get fails on an empty cache.
void ProgramCache::Drop(bool contextAlive) {
    for (Entry& entry : entries_) entry.program->Drop(contextAlive);
    entries_.clear();
    failed_.clear();
    lastHit_ = 0;
}

}  // namespace platform::gl
