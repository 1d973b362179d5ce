#pragma once
// MeshRenderer: draws a built-in mesh at its object's placement with the colours of its
// material slots. The built-in meshes have one part each, drawn with slot 0; further slots
// are kept for scripts to read and replace.
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/Reflect.h"
#include "engine/render/PrimitiveMesh.h"
#include "engine/scene/Component.h"

namespace ts {

class MeshRenderer : public Component {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Cube;

  const std::vector<Material>& materials() const { return materials_; }
  // Replaces one slot; traced as "material". An index outside the slots is a logged error.
  void setMaterial(int slot, const Material& material);
  static void describe(ClassBinder<MeshRenderer>& d);

 protected:
  std::vector<Material> materials_;
};

}  // namespace ts
