/*
 * Creates, for an SDL window on the x11 driver, a GLX context whose configuration has exactly 16
 * depth bits and 8-bit red, and whose visual matches the window's depth. It returns null at each
 * step that does not apply: another driver or forced EGL, no X11 window info, a missing GLX entry
 * point, or no matching configuration. Otherwise it asks for a 3.3 core context with the caller's
 * flags and reset strategy, under a temporary X error handler, so that a refused context comes
 * back as null.
 */
#include "platform/gl/glx_context.h"

#include <SDL2/SDL_syswm.h>

#include <cstring>

// Last: Xlib's macros (None, Bool, Status) stay out of the headers above.
#include <GL/glx.h>
#include <GL/glxext.h>

namespace platform::gl {

namespace {

// value starts at 0, so a query that writes nothing reads as 0.
int Attribute(Display* display, GLXFBConfig config, int name, PFNGLXGETFBCONFIGATTRIBPROC get) {
    int value = 0;
    get(display, config, name, &value);
    return value;
}

// Returning 0 discards the error; it is installed only around the context creation below.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

SDL_GLContext CreateGlxContextWithSixteenBitDepth(SDL_Window* window, int flags, bool loseContextOnReset) {
    const char* driver = SDL_GetCurrentVideoDriver();
    // With SDL_FALSE as the default, GLX is skipped only when the hint is set to true.
    if (!driver || std::strcmp(driver, "x11") != 0 || SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
        return nullptr;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version field filled in by SDL_VERSION before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = info.info.x11.display;
    // The entry points come through SDL's GL loader; if any is missing the function returns before
    // querying the window.
    auto choose = reinterpret_cast<PFNGLXCHOOSEFBCONFIGPROC>(SDL_GL_GetProcAddress("glXChooseFBConfig"));
    auto get = reinterpret_cast<PFNGLXGETFBCONFIGATTRIBPROC>(SDL_GL_GetProcAddress("glXGetFBConfigAttrib"));
    auto create =
        reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(SDL_GL_GetProcAddress("glXCreateContextAttribsARB"));
    if (!choose || !get || !create) return nullptr;

    // The window's visual fixes the pixels' depth on the X server: the
    // configuration must draw in one of the same depth.
    XWindowAttributes windowAttributes{};
    if (!XGetWindowAttributes(display, info.info.x11.window, &windowAttributes)) return nullptr;
    const int wanted[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                          GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 16,
                          GLX_DOUBLEBUFFER, True, 0};
    int count = 0;
    // GLX treats these sizes as minimums, so the list may hold deeper depth or colour buffers; the
    // loop below demands exact values.
    GLXFBConfig* configs = choose(display, XScreenNumberOfScreen(windowAttributes.screen), wanted, &count);
    if (!configs) return nullptr;
    GLXFBConfig chosen = nullptr;
    // The first configuration in GLX's order that passes wins. Only red is rechecked, not green or
    // blue, and multisampled or slow configurations are skipped.
    for (int i = 0; i < count && !chosen; ++i) {
        const GLXFBConfig c = configs[i];
        if (Attribute(display, c, GLX_DEPTH_SIZE, get) != 16 || Attribute(display, c, GLX_RED_SIZE, get) != 8 ||
            Attribute(display, c, GLX_SAMPLE_BUFFERS, get) != 0 ||
            Attribute(display, c, GLX_CONFIG_CAVEAT, get) == GLX_SLOW_CONFIG)
            continue;
        XVisualInfo pattern{};
        pattern.visualid = VisualID(Attribute(display, c, GLX_VISUAL_ID, get));
        int found = 0;
        // The configuration's visual is looked up by id and its depth compared with the window's:
        // for a 24-bit window, a configuration whose visual is 32 bits deep is skipped.
        XVisualInfo* visual = XGetVisualInfo(display, VisualIDMask, &pattern, &found);
        if (visual && found > 0 && visual->depth == windowAttributes.depth) chosen = c;
        if (visual) XFree(visual);
    }
    XFree(configs);
    if (!chosen) return nullptr;

    // Each of the three SDL flags maps to its GLX counterpart; other bits of flags are ignored.
    int contextFlags = 0;
    if (flags & SDL_GL_CONTEXT_DEBUG_FLAG) contextFlags |= GLX_CONTEXT_DEBUG_BIT_ARB;
    if (flags & SDL_GL_CONTEXT_ROBUST_ACCESS_FLAG) contextFlags |= GLX_CONTEXT_ROBUST_ACCESS_BIT_ARB;
    if (flags & SDL_GL_CONTEXT_RESET_ISOLATION_FLAG) contextFlags |= GLX_CONTEXT_RESET_ISOLATION_BIT_ARB;
    const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                              3,
                              GLX_CONTEXT_MINOR_VERSION_ARB,
                              3,
                              GLX_CONTEXT_PROFILE_MASK_ARB,
                              GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                              GLX_CONTEXT_FLAGS_ARB,
                              contextFlags,
                              GLX_CONTEXT_RESET_NOTIFICATION_STRATEGY_ARB,
                              loseContextOnReset ? GLX_LOSE_CONTEXT_ON_RESET_ARB : GLX_NO_RESET_NOTIFICATION_ARB,
                              0};
    // A context the driver refuses (robustness it does not offer, say) comes
    // with an X error: caught here, for this call only, as SDL does around
    // its own, so that it is not taken for a broken display.
    XSync(display, False);
    const XErrorHandler previous = XSetErrorHandler(&IgnoreError);
    GLXContext context = create(display, chosen, nullptr, True, attributes);
    // Syncing before restoring the handler makes the server report errors from create while
    // IgnoreError is still installed. The sync before it keeps errors of earlier requests out of
    // that window.
    XSync(display, False);
    XSetErrorHandler(previous);
    // A refused context arrives here as null, the same answer the caller gets for any other
    // failure.
    return static_cast<SDL_GLContext>(context);
}

}  // namespace platform::gl
