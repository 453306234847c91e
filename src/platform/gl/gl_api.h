#pragma once

// The OpenGL entry points the renderer draws with: desktop GL 3.3 or ES 3.0 natively, WebGL 2 (ES 3.0) in the
// browser. Only what both offer is used outside the context checks below.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// After gl3.h, which it builds on.
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform {

// The current context's version as major * 10 + minor (33 for 3.3).
int GlContextVersion();
// Desktop OpenGL rather than OpenGL ES.
bool GlContextIsDesktop();
// Whether the current context offers the extension ("GL_EXT_texture_filter_anisotropic").
bool GlHasExtension(const char* name);
// Whether textures can swizzle their channels (WebGL cannot).
bool GlHasTextureSwizzle();

}  // namespace platform
