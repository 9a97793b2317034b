#pragma once
// The GL entry points and what the current context offers, for the window that makes the
// context and the renderer that draws with it. On the desktop epoxy loads the functions and
// answers; in a browser the GLES 3 headers name WebGL 2's functions and the context is asked
// directly.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::gl {

// Desktop OpenGL rather than OpenGL ES (WebGL counts as ES).
bool IsDesktopGl();
// The context's version as major * 10 + minor: 33 for 3.3.
int GlVersion();
bool HasGlExtension(const char* name);

}  // namespace platform::gl
