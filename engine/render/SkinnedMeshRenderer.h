#pragma once
// SkinnedMeshRenderer: a character's mesh, drawn as a MeshRenderer whose parts each take one
// material slot. Slot 0 is the look (the made-up face: lips, lids and cheeks), slot 1 the
// skin, slot 2 the hair, slot 3 the clothes; a part whose slot is missing takes slot 0.
//
// The meshes are stand-ins built of the built-in shapes (no skeleton is animated): `girl` is
// a seated figure about 1.6 units tall with its feet at the origin, facing -Z; `lash` is a
// thin bar of lashes, 0.12 units wide.
#include <span>
#include <vector>

#include "engine/render/MeshRenderer.h"

namespace ts {

enum class CharacterMesh { Girl, Lash };

inline std::span<const char* const> enumNames(CharacterMesh) {
  static constexpr const char* names[] = {"girl", "lash"};
  return names;
}

struct CharacterPart {
  PrimitiveMesh shape;
  Vec3 position;  // in the mesh's own units
  Vec3 rotation;  // Euler degrees
  Vec3 scale;
  int slot;
};

// The parts of a character mesh, in drawing order.
std::span<const CharacterPart> characterParts(CharacterMesh mesh);

class SkinnedMeshRenderer : public MeshRenderer {
 public:
  CharacterMesh character = CharacterMesh::Girl;

  static void describe(ClassBinder<SkinnedMeshRenderer>& d);
};

}  // namespace ts
