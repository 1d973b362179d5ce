#pragma once
// Named assets of a scene file: sprites and materials. Fields refer to them by name.
//
//   "sprites":   {"bubble": {"color": [r, g, b, a], "radius": 40, "texture": "../textures/x.png"}}
//   "materials": {"skin": {"color": [r, g, b, a]}}
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace ts {

// Textures are PNG files of at most this many bytes and pixels a side; the textures of one
// scene together take at most kSceneTextureBudget bytes decoded (RGBA).
constexpr size_t kMaxTextureFileBytes = 16u << 20;
constexpr uint32_t kMaxTextureSide = 4096;
constexpr uint64_t kSceneTextureBudget = 256ull << 20;

struct SpriteAsset {
  std::string name;
  Vec4 color{1.0f};  // multiplies the texture, or the whole look without one
  std::string texture;  // a PNG file (path as the scene file names it, resolved); "" for none
  float radius = 0.0f;  // rounded corners, screen pixels of the reference screen
};

struct MaterialAsset {
  std::string name;
  Vec4 color{1.0f};
};

struct Sprite {
  std::shared_ptr<const SpriteAsset> asset;
  bool set() const { return asset != nullptr; }
  const std::string& name() const;
};

struct Material {
  std::shared_ptr<const MaterialAsset> asset;
  bool set() const { return asset != nullptr; }
  const std::string& name() const;
};

}  // namespace ts

namespace ts {

// A template object of the scene file ("@Coin"), copied at run time.
struct TemplateData;
struct TemplateRef {
  std::shared_ptr<const TemplateData> data;
  bool set() const { return data != nullptr; }
  const std::string& name() const;
};

}  // namespace ts
