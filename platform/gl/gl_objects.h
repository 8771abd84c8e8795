// Owning handles for GL object names.
//
// Each handle deletes its name when destroyed or reset, in the context that
// is current then; the device keeps its own context current while it works.
// Abandon() forgets a name without deleting it: after a context was lost its
// names mean nothing and must not be passed to the new context.
#pragma once

#include <utility>

#include "platform/gl/gl_api.h"

namespace platform::gl {

template <void (*Delete)(GLuint)>
class GlName {
public:
    GlName() = default;
    explicit GlName(GLuint name) : name_(name) {}
    ~GlName() { Reset(); }
    GlName(const GlName&) = delete;
    GlName& operator=(const GlName&) = delete;
    GlName(GlName&& other) noexcept : name_(std::exchange(other.name_, 0)) {}
    GlName& operator=(GlName&& other) noexcept {
        if (this != &other) {
            Reset();
            name_ = std::exchange(other.name_, 0);
        }
        return *this;
    }

    GLuint Get() const { return name_; }
    explicit operator bool() const { return name_ != 0; }
    void Reset(GLuint name = 0) {
        if (name_ != 0) Delete(name_);
        name_ = name;
    }
    void Abandon() { name_ = 0; }

private:
    GLuint name_ = 0;
};

namespace detail {
inline void DeleteBuffer(GLuint name) { glDeleteBuffers(1, &name); }
inline void DeleteTexture(GLuint name) { glDeleteTextures(1, &name); }
inline void DeleteVertexArray(GLuint name) { glDeleteVertexArrays(1, &name); }
inline void DeleteFramebuffer(GLuint name) { glDeleteFramebuffers(1, &name); }
inline void DeleteRenderbuffer(GLuint name) { glDeleteRenderbuffers(1, &name); }
inline void DeleteSampler(GLuint name) { glDeleteSamplers(1, &name); }
inline void DeleteProgram(GLuint name) { glDeleteProgram(name); }
inline void DeleteShader(GLuint name) { glDeleteShader(name); }
}  // namespace detail

using BufferName = GlName<detail::DeleteBuffer>;
using TextureName = GlName<detail::DeleteTexture>;
using VertexArrayName = GlName<detail::DeleteVertexArray>;
using FramebufferName = GlName<detail::DeleteFramebuffer>;
using RenderbufferName = GlName<detail::DeleteRenderbuffer>;
using SamplerName = GlName<detail::DeleteSampler>;
using ProgramName = GlName<detail::DeleteProgram>;
using ShaderName = GlName<detail::DeleteShader>;

inline GLuint GenBuffer() {
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}
inline GLuint GenTexture() {
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}
inline GLuint GenVertexArray() {
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return name;
}
inline GLuint GenFramebuffer() {
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}
inline GLuint GenRenderbuffer() {
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    return name;
}
inline GLuint GenSampler() {
    GLuint name = 0;
    glGenSamplers(1, &name);
    return name;
}

}  // namespace platform::gl
