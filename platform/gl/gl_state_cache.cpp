/*
 * Each setter below funnels through Update, which compares the new value with an optional slot and
 * calls GL only when the slot is empty or differs. Invalidate empties every slot, so the next set
 * of each value goes through whatever the context holds. The Forget methods move a binding to 0
 * when GL itself has dropped a deleted object. The vertex source is the one slot compared here
 * without a GL call of its own.
 */
#include "platform/gl/gl_state_cache.h"

#include "platform/gl/gl_device.h"

namespace platform::gl {

// An empty slot (never set, or invalidated) never equals the value, so the first call after
// construction or Invalidate always sends. Only calls that reach GL add to counters_.stateChanges;
// skipped ones add nothing.
template <typename T, typename Send>
void GlStateCache::Update(std::optional<T>& slot, const T& value, Send send) {
    if (slot && *slot == value) return;
    slot = value;
    send();
    ++counters_.stateChanges;
}

void GlStateCache::Invalidate() {
    // Slots are emptied, not set to GL's defaults, so no guess is made about the context: after
    // Invalidate, UseProgram(0) still calls glUseProgram.
    for (auto* flag : {&depthTest_, &cullFace_, &blend_, &scissorTest_, &depthMask_}) flag->reset();
    for (auto* value : {&depthFunc_, &cullFaceMode_, &polygonMode_, &clipOrigin_}) value->reset();
    for (auto* name : {&program_, &vertexArray_, &arrayBuffer_, &elementBuffer_, &texture_, &sampler_, &framebuffer_})
        name->reset();
    vertexSource_.reset();
    blendFunc_.reset();
    colorMask_.reset();
    viewport_.reset();
    scissor_.reset();
    depthRange_.reset();
    clearColor_.reset();
    clearDepth_.reset();
}

// A capability other than the four below returns at default without touching GL or the counters.
void GlStateCache::Enable(GLenum cap, bool on) {
    std::optional<bool>* slot = nullptr;
    switch (cap) {
    case GL_DEPTH_TEST: slot = &depthTest_; break;
    case GL_CULL_FACE: slot = &cullFace_; break;
    case GL_BLEND: slot = &blend_; break;
    case GL_SCISSOR_TEST: slot = &scissorTest_; break;
    default: return;
    }
    // on and cap are captured by reference; Update runs the lambda before Enable returns, so the
    // references are still valid.
    Update(*slot, on, [&] {
        if (on)
            GL_CALL(glEnable(cap));
        else
            GL_CALL(glDisable(cap));
    });
}

void GlStateCache::DepthMask(bool on) {
    Update(depthMask_, on, [&] { GL_CALL(glDepthMask(on ? GL_TRUE : GL_FALSE)); });
}

void GlStateCache::DepthFunc(GLenum func) {
    Update(depthFunc_, func, [&] { GL_CALL(glDepthFunc(func)); });
}

void GlStateCache::CullFace(GLenum face) {
    Update(cullFaceMode_, face, [&] { GL_CALL(glCullFace(face)); });
}

// The pair is compared as one value: BlendFunc(GL_ONE, GL_ZERO) after BlendFunc(GL_ONE, GL_ONE)
// sends, while repeating either exact pair does not.
void GlStateCache::BlendFunc(GLenum source, GLenum destination) {
    Update(blendFunc_, std::array<GLenum, 2>{source, destination},
           [&] { GL_CALL(glBlendFunc(source, destination)); });
}

void GlStateCache::ColorMask(bool red, bool green, bool blue, bool alpha) {
    Update(colorMask_, std::array<bool, 4>{red, green, blue, alpha},
           [&] { GL_CALL(glColorMask(red, green, blue, alpha)); });
}

void GlStateCache::PolygonMode(GLenum mode) {
    // Front and back faces always get the same mode, so one enum is enough to shadow both.
    Update(polygonMode_, mode, [&] { GL_CALL(glPolygonMode(GL_FRONT_AND_BACK, mode)); });
}

void GlStateCache::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Update(viewport_, std::array<GLint, 4>{x, y, width, height}, [&] { GL_CALL(glViewport(x, y, width, height)); });
}

void GlStateCache::DepthRange(float nearZ, float farZ) {
    Update(depthRange_, std::array<float, 2>{nearZ, farZ}, [&] { GL_CALL(glDepthRange(nearZ, farZ)); });
}

void GlStateCache::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    Update(scissor_, std::array<GLint, 4>{x, y, width, height}, [&] { GL_CALL(glScissor(x, y, width, height)); });
}

void GlStateCache::ClearColor(float red, float green, float blue, float alpha) {
    Update(clearColor_, std::array<float, 4>{red, green, blue, alpha},
           [&] { GL_CALL(glClearColor(red, green, blue, alpha)); });
}

void GlStateCache::ClearDepth(float depth) {
    Update(clearDepth_, depth, [&] { GL_CALL(glClearDepth(depth)); });
}

void GlStateCache::ClipOrigin(GLenum origin) {
    // Only the origin is shadowed; every call that reaches GL passes GL_NEGATIVE_ONE_TO_ONE as the
    // depth mode.
    Update(clipOrigin_, origin, [&] { GL_CALL(glClipControl(origin, GL_NEGATIVE_ONE_TO_ONE)); });
}

void GlStateCache::UseProgram(GLuint program) {
    Update(program_, program, [&] { GL_CALL(glUseProgram(program)); });
}

void GlStateCache::BindVertexArray(GLuint vertexArray) {
    Update(vertexArray_, vertexArray, [&] { GL_CALL(glBindVertexArray(vertexArray)); });
}

void GlStateCache::BindArrayBuffer(GLuint buffer) {
    Update(arrayBuffer_, buffer, [&] { GL_CALL(glBindBuffer(GL_ARRAY_BUFFER, buffer)); });
}

void GlStateCache::BindElementBuffer(GLuint buffer) {
    Update(elementBuffer_, buffer, [&] { GL_CALL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer)); });
}

// Unlike the setters, this neither calls GL nor counts a state change; true tells the caller to
// re-point the attributes itself.
bool GlStateCache::ChangeVertexSource(const VertexSource& source) {
    if (vertexSource_ == source) return false;
    vertexSource_ = source;
    return true;  // the caller counts the calls it makes
}

void GlStateCache::BindTexture(GLuint texture) {
    Update(texture_, texture, [&] { GL_CALL(glBindTexture(GL_TEXTURE_2D, texture)); });
}

void GlStateCache::BindSampler(GLuint sampler) {
    Update(sampler_, sampler, [&] { GL_CALL(glBindSampler(0, sampler)); });
}

void GlStateCache::BindFramebuffer(GLuint framebuffer) {
    Update(framebuffer_, framebuffer, [&] { GL_CALL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer)); });
}

// Deleting a bound object makes GL bind 0 in its place (and detach it from
// the bound vertex array's attributes); the cache follows.
void GlStateCache::ForgetBuffer(GLuint buffer) {
    // Comparing an empty optional with a value is false, so an unknown binding stays unknown. A
    // known one becomes 0, not empty, so a later bind of 0 is skipped as GL already did it.
    if (arrayBuffer_ == buffer) arrayBuffer_ = 0u;
    if (elementBuffer_ == buffer) elementBuffer_ = 0u;
    // The attributes no longer read the deleted buffer, so the source is emptied: the next
    // ChangeVertexSource returns true, even for a reused buffer name with the same offset, stride
    // and fvf.
    if (vertexSource_ && vertexSource_->buffer == buffer) vertexSource_.reset();
}

void GlStateCache::ForgetTexture(GLuint texture) {
    if (texture_ == texture) texture_ = 0u;
}

void GlStateCache::ForgetFramebuffer(GLuint framebuffer) {
    if (framebuffer_ == framebuffer) framebuffer_ = 0u;
}

}  // namespace platform::gl
