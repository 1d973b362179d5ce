#pragma once
// The built-in meshes a MeshRenderer can show, in object units:
//   cube      1 x 1 x 1, centred
//   sphere    diameter 1, centred
//   capsule   diameter 1, height 2 along Y, centred
//   cylinder  diameter 1, height 2 along Y, centred
//   plane     10 x 10 in XZ, facing +Y
//   quad      1 x 1 in XY, facing -Z (towards a camera looking along +Z)
#include <span>

namespace ts {

enum class PrimitiveMesh { Cube, Sphere, Capsule, Cylinder, Plane, Quad, Count };

inline std::span<const char* const> enumNames(PrimitiveMesh) {
  static constexpr const char* names[] = {"cube", "sphere", "capsule", "cylinder", "plane", "quad"};
  return names;
}

}  // namespace ts
