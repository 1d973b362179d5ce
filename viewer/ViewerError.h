#pragma once
// ViewerError: the window or the renderer cannot start (no display, no OpenGL 3.3 / ES 3.0
// context, a shader the driver rejects, a font file missing). One line, for the user.
#include <stdexcept>
#include <string>

namespace ts {

class ViewerError : public std::runtime_error {
 public:
  explicit ViewerError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace ts
