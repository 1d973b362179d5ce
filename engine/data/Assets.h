#pragma once
// Named assets of a scene file: sprites and materials (their look is a colour until the
// renderer brings textures). Fields refer to them by name.
#include <memory>
#include <string>

#include "engine/core/Math.h"

namespace ts {

struct SpriteAsset {
  std::string name;
  Vec4 color{1.0f};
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
