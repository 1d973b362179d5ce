#pragma once
// ShaderProgram: a linked vertex + fragment program. Attribute locations are fixed in the
// sources (layout(location = N)), so meshes and programs agree without lookups.
#include "viewer/Gl.h"

namespace ts {

class ShaderProgram {
 public:
  // Sources without the #version line (kShaderHeader is put in front). Throws ViewerError
  // with the driver's log when a stage does not compile or the program does not link.
  ShaderProgram(const char* name, const char* vertexSource, const char* fragmentSource);
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  GLuint id() const { return program_; }
  GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

 private:
  GLuint program_ = 0;
};

}  // namespace ts
