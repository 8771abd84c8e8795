// The device's back buffer: a framebuffer object with an RGBA8 colour
// renderbuffer and, when asked for, a 16-bit depth renderbuffer (no stencil:
// the software rasteriser clears a packed depth-stencil buffer far slower).
//
// GL keeps the bottom row first; Direct3D callers think top row first. The
// back buffer stays in GL's orientation while drawing; Present blits it
// upright and Read flips the rows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/gl_objects.h"
#include "platform/gl/gl_state_cache.h"

namespace platform::gl {

class BackBuffer {
public:
    // False when GL cannot make a complete framebuffer of that size.
    bool Create(GlStateCache& cache, unsigned width, unsigned height, bool depth);
    void Drop(GlStateCache& cache, bool contextAlive);

    bool Exists() const { return static_cast<bool>(framebuffer_); }
    GLuint Framebuffer() const { return framebuffer_.Get(); }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    bool HasDepth() const { return static_cast<bool>(depth_); }

    // RGBA8, top row first.
    void Read(GlStateCache& cache, std::vector<std::uint8_t>& rgba);
    // Scales the whole back buffer onto the whole default framebuffer.
    void BlitToWindow(GlStateCache& cache, int drawableWidth, int drawableHeight);

private:
    FramebufferName framebuffer_;
    RenderbufferName color_;
    RenderbufferName depth_;
    unsigned width_ = 0;
    unsigned height_ = 0;
};

}  // namespace platform::gl
