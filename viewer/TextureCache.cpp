#include "viewer/TextureCache.h"

#include <stb_image.h>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Json.h"

namespace ts {

TextureCache::~TextureCache() {
  for (auto& [path, id] : textures_)
    if (id) glDeleteTextures(1, &id);
}

GLuint TextureCache::get(const std::string& path) {
  if (auto it = textures_.find(path); it != textures_.end()) return it->second;
  int w = 0, h = 0, channels = 0;
  // The loader checked the file's header; it is read again within the same bounds, since the
  // file may have changed since, and never decoded past the size the loader allows.
  std::string bytes;
  std::string problem;
  try {
    bytes = readTextFile(path, kMaxTextureFileBytes);
  } catch (const InputError& e) {
    problem = e.what();
  }
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = static_cast<int>(bytes.size());
  unsigned char* pixels = nullptr;
  if (problem.empty() && !stbi_info_from_memory(data, size, &w, &h, &channels)) {
    problem = stbi_failure_reason();
  } else if (problem.empty() && (w <= 0 || h <= 0 || static_cast<uint32_t>(w) > kMaxTextureSide ||
                                 static_cast<uint32_t>(h) > kMaxTextureSide)) {
    problem = "larger than " + std::to_string(kMaxTextureSide) + " pixels a side";
  } else if (problem.empty()) {
    // Rows bottom-up, as OpenGL samples them. The flag is the library's global state: put
    // back for other readers.
    stbi_set_flip_vertically_on_load(1);
    pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load(0);
    if (!pixels) problem = stbi_failure_reason();
  }
  GLuint id = 0;
  if (!pixels) {
    Log::error("renderer: cannot read the texture " + path + ": " + problem);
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
