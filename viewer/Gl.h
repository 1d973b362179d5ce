#pragma once
// The OpenGL entry points the viewer uses: the subset shared by OpenGL 3.3 core and
// OpenGL ES 3.0, so that the same code builds for the desktop and for the browser.
// kShaderHeader opens every shader with the matching GLSL version.
#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
inline constexpr const char* kShaderHeader = "#version 300 es\nprecision highp float;\n";
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
inline constexpr const char* kShaderHeader = "#version 330 core\n";
#endif
