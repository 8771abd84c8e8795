// The device's back buffer, in one of two places.
//
// While the window's drawable has the back buffer's size and the formats it
// needs (8-bit colour, alpha where the back buffer format has it, at least 16
// depth bits where a depth buffer is asked for), the back buffer IS the
// window's default framebuffer: the device draws straight into it and
// Present only swaps. When the drawable differs (a resized window), the
// device draws into a framebuffer object of the back buffer's size instead,
// and Present stretches that onto the whole drawable. The device moves
// between the two, both ways, where a frame starts (FollowDrawable: nothing
// drawn yet, nothing to carry) and at Present, when the window was resized
// while the frame was drawn (LeaveWindowIfResized: the picture goes along).
// On Mesa's software rasteriser a full-window blit costs several times a
// whole clear and swap, which is why the framebuffer object is the
// exception.
//
// A picture is the same to the bit in either place. The framebuffer object
// copies the window's formats (colour channels, depth size and type), and
// where the context can move its clip origin (GL 4.5, ARB_clip_control) the
// device draws into it with the origin at the upper left: Mesa keeps a
// window's rows top row first in memory and flips GL's y for it, and with
// the origin moved the rasteriser sees a framebuffer object exactly as it
// sees the window, and rounds every interpolated value alike. Without that,
// pixels on triangle edges and the last bit of some colours could differ.
// The depth test runs only where the device asked for a depth buffer: a
// window may carry one the device did not ask for.
//
// GL's row 0 is the bottom row in the window; in the framebuffer object it is
// the top row while the origin is moved (TopRowFirst). Direct3D callers
// think top row first: Read and Present turn the rows where needed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gl/gl_objects.h"
#include "platform/gl/gl_state_cache.h"

namespace platform::gl {

struct Counters;

// What the window's default framebuffer offers; read once per context.
struct WindowFormat {
    int red = 0, green = 0, blue = 0, alpha = 0;
    int depth = 0, stencil = 0;
    bool floatDepth = false;
};

class BackBuffer {
public:
    // Reads the window's format (the context is current) and puts a back
    // buffer of width x height in the window when a drawable of that size
    // fits it, else in a framebuffer object. False when neither can hold it.
    // clipControl: the context can move its clip origin. windowCurrent: the
    // driver's buffers for the window are known to have its size now (a
    // driver may learn of a resize only at the next swap).
    bool Create(GlStateCache& cache, Counters& counters, unsigned width, unsigned height, bool depth, bool alpha,
                bool clipControl, int drawableWidth, int drawableHeight, bool windowCurrent);
    void Drop(GlStateCache& cache, bool contextAlive);

    bool Exists() const { return width_ > 0; }
    bool InWindow() const { return Exists() && !framebuffer_; }
    // 0 while in the window.
    GLuint Framebuffer() const { return framebuffer_.Get(); }
    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    bool HasDepth() const { return depth_; }
    // GL's row 0 holds the picture's top row: the device draws with the clip
    // origin at the upper left.
    bool TopRowFirst() const { return Exists() && !InWindow() && clipControl_; }
    // The target carries stencil (a packed window depth buffer): clearing it
    // with the depth lets the rasteriser clear both whole instead of keeping
    // bits nobody uses.
    bool HasStencil() const { return InWindow() && window_.stencil > 0; }
    // The colour buffer carries alpha the back buffer format lacks (a window
    // with alpha, or the framebuffer object copying it). Nothing may write
    // that alpha but a clear to 1: blending then reads a destination alpha
    // of 1, as without the channel, and a window with alpha stays opaque.
    bool HoldsAlphaOpaque() const { return Exists() && !alpha_ && windowUsable_ && window_.alpha > 0; }

    // RGBA8, top row first.
    void Read(GlStateCache& cache, std::vector<std::uint8_t>& rgba);

    // Where a frame starts: into a framebuffer object when the drawable no
    // longer has the back buffer's size, back into the window when it has.
    // A frame starts with nothing worth keeping (as after Direct3D's
    // discarding Present), so nothing is copied. windowCurrent as for Create.
    void FollowDrawable(GlStateCache& cache, int drawableWidth, int drawableHeight, bool windowCurrent);
    // Present's two steps. Before the picture is shown: a window resized
    // while the frame was drawn sends the back buffer, with the frame, into a
    // framebuffer object. Show puts the picture on the drawable (stretched
    // from the framebuffer object; in the window it is there already).
    void LeaveWindowIfResized(GlStateCache& cache, int drawableWidth, int drawableHeight);
    void Show(GlStateCache& cache, int drawableWidth, int drawableHeight);

private:
    bool WindowFits(int drawableWidth, int drawableHeight) const;
    bool MakeFramebuffer(GlStateCache& cache);
    void DropFramebuffer(GlStateCache& cache, bool contextAlive);

    Counters* counters_ = nullptr;
    WindowFormat window_;
    bool windowUsable_ = false;
    FramebufferName framebuffer_;
    RenderbufferName colorBuffer_;
    RenderbufferName depthBuffer_;
    unsigned width_ = 0;
    unsigned height_ = 0;
    bool depth_ = false;
    bool alpha_ = false;
    bool clipControl_ = false;
};

}  // namespace platform::gl
