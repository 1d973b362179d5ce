/*
 * Builds a GL program from two GLSL sources: each stage is compiled on its own, then both are
 * linked and the stage objects let go. A failure at either step frees what was made before it and
 * throws ViewerError with the driver's log, so a constructed object holds a linked program.
 */
#include "viewer/ShaderProgram.h"

#include <string>

#include "viewer/ViewerError.h"

namespace ts {

namespace {

GLuint compile(const char* name, GLenum stage, const char* source) {
  GLuint shader = glCreateShader(stage);
  const char* parts[] = {kShaderHeader, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  glDeleteShader(shader);
  throw ViewerError(std::string("shader ") + name +
                    (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") + ": " + log);
}

}  // namespace

ShaderProgram::ShaderProgram(const char* name, const char* vertexSource,
                             const char* fragmentSource) {
  GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
  GLuint fs = 0;
  try {
    fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
  } catch (...) {
    // The destructor does not run when a constructor throws, so the vertex shader must be freed
    // here.
    glDeleteShader(vs);
    throw;
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Still attached, the shaders are only flagged for deletion; GL frees them together with the
  // program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (ok) return;
  char log[1024] = {};
  glGetProgramInfoLog(program_, sizeof log, nullptr, log);
  glDeleteProgram(program_);
  throw ViewerError(std::string("shader ") + name + " (link): " + log);
}

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

}  // namespace ts
