// A shadow of the GL state the device uses, so that only changes reach GL.
//
// Every setter compares with the value last sent and calls GL (and counts a
// state change) only when it differs. After anything touches GL state behind
// the cache's back (a fresh context), Invalidate() makes the next set of each
// value go through. Names that are deleted must be forgotten first: GL reuses
// names, and a binding the cache still believed in would be skipped.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/gl/gl_api.h"

namespace platform::gl {

struct Counters;

// Where the vertex array's attributes read from: re-specifying them is only
// needed when this changes.
struct VertexSource {
    GLuint buffer;
    std::size_t offset;
    unsigned stride;
    unsigned fvf;
    bool operator==(const VertexSource&) const = default;
};

class GlStateCache {
public:
    explicit GlStateCache(Counters& counters) : counters_(counters) {}

    void Invalidate();

    // cap is one of GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST.
    void Enable(GLenum cap, bool on);
    void DepthMask(bool on);
    void DepthFunc(GLenum func);
    void CullFace(GLenum face);
    void BlendFunc(GLenum source, GLenum destination);
    void ColorMask(bool red, bool green, bool blue, bool alpha);
    void PolygonMode(GLenum mode);
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float nearZ, float farZ);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void ClearColor(float red, float green, float blue, float alpha);
    void ClearDepth(float depth);
    // GL_LOWER_LEFT or GL_UPPER_LEFT; the depth mode stays -1..1. Only for
    // contexts that have glClipControl.
    void ClipOrigin(GLenum origin);

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint vertexArray);
    void BindArrayBuffer(GLuint buffer);
    // Part of the bound vertex array's state; the device has one vertex array.
    void BindElementBuffer(GLuint buffer);
    // True (and remembered) when the attributes must be pointed at source;
    // the caller counts the GL calls that takes.
    bool ChangeVertexSource(const VertexSource& source);
    // Texture unit 0 is the only unit the device uses; it stays active.
    void BindTexture(GLuint texture);
    void BindSampler(GLuint sampler);
    // Binds for both drawing and reading.
    void BindFramebuffer(GLuint framebuffer);

    void ForgetBuffer(GLuint buffer);
    void ForgetTexture(GLuint texture);
    void ForgetFramebuffer(GLuint framebuffer);
    // Someone bound framebuffers directly: the binding is unknown now.
    void LoseFramebufferBinding() { framebuffer_.reset(); }

private:
    template <typename T, typename Send>
    void Update(std::optional<T>& slot, const T& value, Send send);

    Counters& counters_;
    std::optional<bool> depthTest_, cullFace_, blend_, scissorTest_, depthMask_;
    std::optional<GLenum> depthFunc_, cullFaceMode_, polygonMode_, clipOrigin_;
    std::optional<std::array<GLenum, 2>> blendFunc_;
    std::optional<std::array<bool, 4>> colorMask_;
    std::optional<std::array<GLint, 4>> viewport_, scissor_;
    std::optional<std::array<float, 2>> depthRange_;
    std::optional<std::array<float, 4>> clearColor_;
    std::optional<float> clearDepth_;
    std::optional<GLuint> program_, vertexArray_, arrayBuffer_, elementBuffer_, texture_, sampler_, framebuffer_;
    std::optional<VertexSource> vertexSource_;
};

}  // namespace platform::gl
