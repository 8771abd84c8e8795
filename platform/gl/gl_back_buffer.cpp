#include "platform/gl/gl_back_buffer.h"

#include <algorithm>
#include <cstring>

namespace platform::gl {

bool BackBuffer::Create(GlStateCache& cache, unsigned width, unsigned height, bool depth) {
    Drop(cache, true);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width == 0 || height == 0 || width > static_cast<unsigned>(maxSize) ||
        height > static_cast<unsigned>(maxSize))
        return false;
    auto w = static_cast<GLsizei>(width);
    auto h = static_cast<GLsizei>(height);
    framebuffer_.Reset(GenFramebuffer());
    cache.BindFramebuffer(framebuffer_.Get());
    color_.Reset(GenRenderbuffer());
    GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, color_.Get()));
    GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h));
    GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_.Get()));
    if (depth) {
        depth_.Reset(GenRenderbuffer());
        GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, depth_.Get()));
        GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, w, h));
        GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_.Get()));
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Drop(cache, true);
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

void BackBuffer::Drop(GlStateCache& cache, bool contextAlive) {
    if (contextAlive) {
        cache.ForgetFramebuffer(framebuffer_.Get());
        framebuffer_.Reset();
        color_.Reset();
        depth_.Reset();
    } else {
        framebuffer_.Abandon();
        color_.Abandon();
        depth_.Abandon();
    }
    width_ = height_ = 0;
}

void BackBuffer::Read(GlStateCache& cache, std::vector<std::uint8_t>& rgba) {
    std::size_t rowBytes = std::size_t{width_} * 4;
    rgba.resize(rowBytes * height_);
    if (rgba.empty()) return;
    cache.BindFramebuffer(framebuffer_.Get());
    GLint savedAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &savedAlignment);
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CALL(glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA,
                         GL_UNSIGNED_BYTE, rgba.data()));
    GL_CALL(glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment));
    // glReadPixels returns the bottom row first; callers want the top first.
    std::vector<std::uint8_t> row(rowBytes);
    for (unsigned top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = rgba.data() + top * rowBytes;
        std::uint8_t* b = rgba.data() + bottom * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

void BackBuffer::BlitToWindow(GlStateCache& cache, int drawableWidth, int drawableHeight) {
    // Both the back buffer and the window's framebuffer are bottom-up, so the
    // picture lands upright without a flip.
    cache.Enable(GL_SCISSOR_TEST, false);  // the scissor clips blits too
    GL_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Get()));
    GL_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    GL_CALL(glBlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), 0, 0, drawableWidth,
                              drawableHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR));
    cache.LoseFramebufferBinding();
}

}  // namespace platform::gl
