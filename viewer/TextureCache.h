#pragma once
// TextureCache: the PNG textures of sprites on the GPU, each file loaded once, on its first
// draw, and kept for the life of the renderer. A file that cannot be decoded is logged once
// and its sprite drawn in its colour alone.
#include <map>
#include <string>

#include "viewer/Gl.h"

namespace ts {

class TextureCache {
 public:
  TextureCache() = default;
  ~TextureCache();
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The texture of a PNG file, or 0 when it cannot be read.
  GLuint get(const std::string& path);

 private:
  std::map<std::string, GLuint, std::less<>> textures_;
};

}  // namespace ts
