// OpenGL entry points for the GL device, and the one error-check macro.
//
// Every GL call that can fail in a way we want to hear about goes through
// GL_CALL. In debug builds it checks glGetError after the call and prints the
// call's text and place to stderr; in release builds (NDEBUG) it is the bare
// call. Debug builds also hook KHR_debug when the context offers it.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace platform::gl {

// Prints every pending GL error with the call that raised it. Debug only.
void ReportGlErrors(const char* call, const char* file, int line);

// Routes driver messages (KHR_debug) to stderr when the extension is there.
// Does nothing in release builds.
void InstallDebugOutput();

// Whether the current context offers the extension.
bool HasExtension(const char* name);
// Whether the current context can move its clip origin to the upper left
// (GL 4.5 or ARB_clip_control).
bool HasClipControl();

}  // namespace platform::gl

#ifdef NDEBUG
#define GL_CALL(call) call
#else
#define GL_CALL(call)                                              \
    do {                                                           \
        call;                                                      \
        ::platform::gl::ReportGlErrors(#call, __FILE__, __LINE__); \
    } while (0)
#endif
