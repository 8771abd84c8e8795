// GL error reporting for debug builds.
#include "platform/gl/gl_api.h"

#include <cstdio>
#include <cstring>

namespace platform::gl {

namespace {

const char* ErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL error";
    }
}

#ifndef NDEBUG
void GLAPIENTRY PrintDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei, const GLchar* message,
                                  const void*) {
    // Notifications and performance hints would drown the real problems.
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION) return;
    if (type != GL_DEBUG_TYPE_ERROR && type != GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR) return;
    std::fprintf(stderr, "gl: %s\n", message);
}
#endif

}  // namespace

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

bool HasClipControl() {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    return major > 4 || (major == 4 && minor >= 5) || HasExtension("GL_ARB_clip_control");
}

void ReportGlErrors(const char* call, const char* file, int line) {
    // glGetError keeps one flag per error kind: drain them all, but never
    // loop forever on a context that keeps answering (a lost context may).
    for (int i = 0; i < 8; ++i) {
        GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        std::fprintf(stderr, "gl: %s after %s (%s:%d)\n", ErrorName(error), call, file, line);
    }
}

void InstallDebugOutput() {
#ifndef NDEBUG
    if (!HasExtension("GL_KHR_debug")) return;
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(PrintDebugMessage, nullptr);
#endif
}

}  // namespace platform::gl
