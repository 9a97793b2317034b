#include "platform/gl/gl_api.h"

#include <cstring>

namespace platform::gl {

#if defined(__EMSCRIPTEN__)
// A browser hands out WebGL 2, which is OpenGL ES 3.0; its extensions must each be enabled
// before they count.
bool IsDesktopGl() { return false; }
int GlVersion() { return 30; }
bool HasGlExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* found = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (found && std::strcmp(found, name) == 0) return true;
    }
    return false;
}
#else
bool IsDesktopGl() { return epoxy_is_desktop_gl(); }
int GlVersion() { return epoxy_gl_version(); }
bool HasGlExtension(const char* name) { return epoxy_has_gl_extension(name); }
#endif

}  // namespace platform::gl
