#include "viewer/TextureCache.h"

#include <stb_image.h>

#include "engine/core/Log.h"

namespace ts {

TextureCache::~TextureCache() {
  for (auto& [path, id] : textures_)
    if (id) glDeleteTextures(1, &id);
}

GLuint TextureCache::get(const std::string& path) {
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  int w = 0, h = 0, channels = 0;
  // Rows bottom-up, as OpenGL samples them. The flag is the library's global state: put back
  // for other readers.
  stbi_set_flip_vertically_on_load(1);
  unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
  stbi_set_flip_vertically_on_load(0);
  GLuint id = 0;
  if (!pixels) {
    Log::error("renderer: cannot read the texture " + path + ": " + stbi_failure_reason());
  } else {
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    stbi_image_free(pixels);
  }
  textures_.emplace(path, id);
  return id;
}

}  // namespace ts
