// The GL context the device draws with, as the device sees it.
//
// The device knows nothing of the window system: whoever creates it hands it
// a ready context (current on this thread) behind this interface. The SDL
// implementation lives in gl_direct3d.cpp.
#pragma once

namespace platform::gl {

class GlContext {
public:
    virtual ~GlContext() = default;

    // Makes the context current on this thread if it is not already.
    virtual bool MakeCurrent() = 0;
    virtual void SwapBuffers() = 0;
    // Size in pixels of the window's default framebuffer.
    virtual void DrawableSize(int* width, int* height) = 0;
    // Client size of the window, the default size of a windowed back buffer.
    virtual void ClientSize(int* width, int* height) = 0;
    // 1 waits for the vertical blank, 0 does not. Failure is not an error.
    virtual void SetSwapInterval(int interval) = 0;
    // True when the driver tells us about GPU resets (robust context with
    // lose-context-on-reset notification).
    virtual bool ReportsResets() const = 0;
    // Replaces a context that was lost by a fresh one on the same window;
    // the old context's object names are meaningless afterwards.
    virtual bool Recreate() = 0;
};

}  // namespace platform::gl
