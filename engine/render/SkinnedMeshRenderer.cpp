/*
 * Holds the fixed part lists that stand for each character, assembled from the built-in primitive
 * meshes, and binds the choice of character and its materials to scene data. characterParts turns
 * the choice into a view of one constant table, so looking up a character builds and copies
 * nothing.
 */
#include "engine/render/SkinnedMeshRenderer.h"

namespace ts {

namespace {

using P = PrimitiveMesh;

// Facing -Z (towards a camera on the -Z side looking along +Z).
const CharacterPart kGirl[] = {
    // skin: head, neck, hands
    {P::Sphere, {0.0f, 1.32f, 0.0f}, {0, 0, 0}, {0.42f, 0.48f, 0.42f}, 1},
    {P::Cylinder, {0.0f, 1.06f, 0.0f}, {0, 0, 0}, {0.13f, 0.06f, 0.13f}, 1},
    {P::Sphere, {-0.3f, 0.62f, -0.12f}, {0, 0, 0}, {0.12f, 0.12f, 0.12f}, 1},
    {P::Sphere, {0.3f, 0.62f, -0.12f}, {0, 0, 0}, {0.12f, 0.12f, 0.12f}, 1},
    // the look: lips, lids, cheeks
    {P::Sphere, {0.0f, 1.2f, -0.2f}, {0, 0, 0}, {0.11f, 0.045f, 0.05f}, 0},
    {P::Sphere, {-0.09f, 1.37f, -0.185f}, {0, 0, 0}, {0.09f, 0.045f, 0.05f}, 0},
    {P::Sphere, {0.09f, 1.37f, -0.185f}, {0, 0, 0}, {0.09f, 0.045f, 0.05f}, 0},
    {P::Sphere, {-0.13f, 1.26f, -0.16f}, {0, 0, 0}, {0.07f, 0.05f, 0.04f}, 0},
    {P::Sphere, {0.13f, 1.26f, -0.16f}, {0, 0, 0}, {0.07f, 0.05f, 0.04f}, 0},
    // hair: crown and the fall behind
    {P::Sphere, {0.0f, 1.4f, 0.04f}, {0, 0, 0}, {0.47f, 0.44f, 0.46f}, 2},
    {P::Capsule, {0.0f, 1.12f, 0.14f}, {0, 0, 0}, {0.4f, 0.24f, 0.2f}, 2},
    // clothes: body, arms, lap and legs
    {P::Capsule, {0.0f, 0.72f, 0.0f}, {0, 0, 0}, {0.46f, 0.28f, 0.3f}, 3},
    {P::Capsule, {-0.28f, 0.82f, -0.02f}, {0, 0, 12}, {0.12f, 0.18f, 0.12f}, 3},
    {P::Capsule, {0.28f, 0.82f, -0.02f}, {0, 0, -12}, {0.12f, 0.18f, 0.12f}, 3},
    {P::Capsule, {-0.12f, 0.4f, -0.2f}, {90, 0, 0}, {0.16f, 0.2f, 0.16f}, 3},
    {P::Capsule, {0.12f, 0.4f, -0.2f}, {90, 0, 0}, {0.16f, 0.2f, 0.16f}, 3},
    {P::Capsule, {-0.12f, 0.18f, -0.42f}, {0, 0, 0}, {0.13f, 0.14f, 0.13f}, 3},
    {P::Capsule, {0.12f, 0.18f, -0.42f}, {0, 0, 0}, {0.13f, 0.14f, 0.13f}, 3},
};

// Laid out around the origin, unlike the girl, whose parts stand at heights from 0.18 to 1.4. The
// two small end pieces mirror each other in x and in turn, 25 against -25, so change them
// together. The last number is 0 throughout, as for the lips and lids above.
const CharacterPart kLash[] = {
    {P::Cube, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, {0.12f, 0.025f, 0.02f}, 0},
    {P::Cube, {-0.045f, 0.015f, 0.0f}, {0, 0, 25}, {0.03f, 0.02f, 0.015f}, 0},
    {P::Cube, {0.045f, 0.015f, 0.0f}, {0, 0, -25}, {0.03f, 0.02f, 0.015f}, 0},
};

}  // namespace

// The span points into a static table, so it stays valid for the whole run and must not be freed.
std::span<const CharacterPart> characterParts(CharacterMesh mesh) {
  switch (mesh) {
    case CharacterMesh::Lash:
      return kLash;
    case CharacterMesh::Girl:
    // A value without its own case shows the girl, so a new character needs a case here or it
    // silently looks like her.
    default:
      return kGirl;
  }
}

void SkinnedMeshRenderer::describe(ClassBinder<SkinnedMeshRenderer>& d) {
  using Self = SkinnedMeshRenderer;
  // The cast is needed because materials_ is inherited: its member pointer has the base class's
  // type, while the binder works on this class.
  d.field("character", &Self::character).optional()
      .field("materials", static_cast<std::vector<Material> Self::*>(&Self::materials_)).minLength(1);
}
TAPSTORY_CLASS(SkinnedMeshRenderer)

}  // namespace ts
