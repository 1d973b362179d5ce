/*
 * Guards run-time changes to material slots and binds the mesh and material fields to scene data.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/runtime/Engine.h"

namespace ts {

// With two slots, 0 and 1 are accepted; -1 or 2 is reported and leaves the list as it was. The
// list never grows here.
void MeshRenderer::setMaterial(int slot, const Material& material) {
  if (slot < 0 || slot >= static_cast<int>(materials_.size())) {
    engine().reportError(this, ("material slot " + std::to_string(slot) + " is not one of its " +
                                std::to_string(materials_.size()) + " slots")
                                   .c_str());
    return;
  }
  materials_[slot] = material;
  // Testing first avoids building the object's path when tracing is off.
  if (engine().trace().on())
    engine()
        .trace()
        .event("material")
        .str("obj", object().path())
        .integer("slot", slot)
        .str("material", material.name());
}

void MeshRenderer::describe(ClassBinder<MeshRenderer>& d) {
  d.field("mesh", &MeshRenderer::mesh).optional().field("materials", &MeshRenderer::materials_).minLength(1);
}
TAPSTORY_CLASS(MeshRenderer)

}  // namespace ts
