#include "platform/gl/gl_back_buffer.h"

#include <cstring>

#include "platform/gl/gl_device.h"

namespace platform::gl {

namespace {

// Asks about attachments of the default framebuffer only after checking they
// exist: asking about a missing one is a GL error.
WindowFormat ReadWindowFormat(GlStateCache& cache) {
    cache.BindFramebuffer(0);
    auto query = [](GLenum attachment, GLenum name) {
        GLint value = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, name, &value);
        return value;
    };
    auto exists = [&](GLenum attachment) {
        return query(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_NONE;
    };
    WindowFormat format;
    if (exists(GL_BACK_LEFT)) {
        format.red = query(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
        format.green = query(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
        format.blue = query(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
        format.alpha = query(GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    }
    if (exists(GL_DEPTH)) {
        format.depth = query(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
        format.floatDepth = query(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_FLOAT;
    }
    if (exists(GL_STENCIL)) format.stencil = query(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    return format;
}

// The depth format that quantises as the window's depth buffer does, so both
// places settle depth ties alike; 16 bits where the window has too few.
GLenum DepthFormatLike(const WindowFormat& window) {
    if (window.floatDepth) return GL_DEPTH_COMPONENT32F;
    if (window.depth >= 32) return GL_DEPTH_COMPONENT32;
    if (window.depth >= 24) return GL_DEPTH_COMPONENT24;
    return GL_DEPTH_COMPONENT16;
}

}  // namespace

bool BackBuffer::Create(GlStateCache& cache, Counters& counters, unsigned width, unsigned height, bool depth,
                        bool alpha, bool clipControl, int drawableWidth, int drawableHeight, bool windowCurrent) {
    Drop(cache, true);
    if (width == 0 || height == 0) return false;
    counters_ = &counters;
    clipControl_ = clipControl;
    window_ = ReadWindowFormat(cache);
    windowUsable_ = window_.red == 8 && window_.green == 8 && window_.blue == 8 && (!alpha || window_.alpha >= 8) &&
                    (!depth || window_.depth >= 16);
    width_ = width;
    height_ = height;
    depth_ = depth;
    alpha_ = alpha;
    if (windowCurrent && WindowFits(drawableWidth, drawableHeight)) return true;
    if (MakeFramebuffer(cache)) return true;
    width_ = height_ = 0;
    return false;
}

void BackBuffer::Drop(GlStateCache& cache, bool contextAlive) {
    DropFramebuffer(cache, contextAlive);
    width_ = height_ = 0;
}

bool BackBuffer::WindowFits(int drawableWidth, int drawableHeight) const {
    return windowUsable_ && drawableWidth == static_cast<int>(width_) && drawableHeight == static_cast<int>(height_);
}

bool BackBuffer::MakeFramebuffer(GlStateCache& cache) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (width_ > static_cast<unsigned>(maxSize) || height_ > static_cast<unsigned>(maxSize)) return false;
    auto w = static_cast<GLsizei>(width_);
    auto h = static_cast<GLsizei>(height_);
    framebuffer_.Reset(GenFramebuffer());
    cache.BindFramebuffer(framebuffer_.Get());
    colorBuffer_.Reset(GenRenderbuffer());
    GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_.Get()));
    // Channels as the window has them, so that both places store pixels
    // alike; alpha the back buffer format lacks is held at 1 in both.
    bool keepAlpha = alpha_ || HoldsAlphaOpaque();
    GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, keepAlpha ? GL_RGBA8 : GL_RGB8, w, h));
    GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_.Get()));
    if (depth_) {
        depthBuffer_.Reset(GenRenderbuffer());
        GL_CALL(glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_.Get()));
        GL_CALL(glRenderbufferStorage(GL_RENDERBUFFER, windowUsable_ ? DepthFormatLike(window_) : GL_DEPTH_COMPONENT16,
                                      w, h));
        GL_CALL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_.Get()));
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    DropFramebuffer(cache, true);
    return false;
}

void BackBuffer::DropFramebuffer(GlStateCache& cache, bool contextAlive) {
    if (contextAlive) {
        cache.ForgetFramebuffer(framebuffer_.Get());
        framebuffer_.Reset();
        colorBuffer_.Reset();
        depthBuffer_.Reset();
    } else {
        framebuffer_.Abandon();
        colorBuffer_.Abandon();
        depthBuffer_.Abandon();
    }
}

void BackBuffer::Read(GlStateCache& cache, std::vector<std::uint8_t>& rgba) {
    std::size_t rowBytes = std::size_t{width_} * 4;
    rgba.resize(rowBytes * height_);
    if (rgba.empty()) return;
    // In the window this reads GL_BACK, the picture not yet swapped. Rows of
    // four-byte pixels need no pack alignment.
    cache.BindFramebuffer(framebuffer_.Get());
    GL_CALL(glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA,
                         GL_UNSIGNED_BYTE, rgba.data()));
    if (TopRowFirst()) return;
    // glReadPixels returns GL's row 0 first, here the bottom one.
    std::vector<std::uint8_t> row(rowBytes);
    for (unsigned top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = rgba.data() + top * rowBytes;
        std::uint8_t* b = rgba.data() + bottom * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

void BackBuffer::LeaveWindowIfResized(GlStateCache& cache, int drawableWidth, int drawableHeight) {
    if (!InWindow() || WindowFits(drawableWidth, drawableHeight)) return;
    // Without a framebuffer object the picture stays where it is, unscaled.
    if (!MakeFramebuffer(cache)) return;
    // The frame was drawn into the window's lower left corner, bottom row
    // first; a blit with the rows swapped turns it top row first.
    auto w = static_cast<GLint>(width_);
    auto h = static_cast<GLint>(height_);
    const bool turn = TopRowFirst();
    cache.Enable(GL_SCISSOR_TEST, false);  // the scissor clips blits too
    GL_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, 0));
    GL_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.Get()));
    GL_CALL(glBlitFramebuffer(0, 0, w, h, 0, turn ? h : 0, w, turn ? 0 : h, GL_COLOR_BUFFER_BIT, GL_NEAREST));
    cache.LoseFramebufferBinding();
    ++counters_->blits;
}

void BackBuffer::Show(GlStateCache& cache, int drawableWidth, int drawableHeight) {
    if (!Exists() || InWindow() || drawableWidth <= 0 || drawableHeight <= 0) return;
    // The window wants GL's row 0 at the bottom: a framebuffer object drawn
    // top row first is read from its last row up.
    auto w = static_cast<GLint>(width_);
    auto h = static_cast<GLint>(height_);
    const bool turn = TopRowFirst();
    cache.Enable(GL_SCISSOR_TEST, false);
    GL_CALL(glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_.Get()));
    GL_CALL(glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0));
    GL_CALL(glBlitFramebuffer(0, turn ? h : 0, w, turn ? 0 : h, 0, 0, drawableWidth, drawableHeight,
                              GL_COLOR_BUFFER_BIT, GL_LINEAR));
    cache.LoseFramebufferBinding();
    ++counters_->blits;
}

void BackBuffer::FollowDrawable(GlStateCache& cache, int drawableWidth, int drawableHeight, bool windowCurrent) {
    if (!Exists()) return;
    const bool fits = WindowFits(drawableWidth, drawableHeight);
    if (InWindow() && !fits)
        MakeFramebuffer(cache);  // without one the frame goes to the window, unscaled
    else if (!InWindow() && fits && windowCurrent)
        DropFramebuffer(cache, true);
}

}  // namespace platform::gl
