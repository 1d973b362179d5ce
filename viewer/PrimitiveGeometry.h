#pragma once
// PrimitiveGeometry: the triangles of a built-in mesh (see engine/render/PrimitiveMesh.h for
// the sizes), with outward normals. Triangles run counter-clockwise on screen when seen from
// outside through a Camera's projection (the world is left-handed: x right, y up, z forward).
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/PrimitiveMesh.h"

namespace ts {

struct PrimitiveGeometry {
  struct Vertex {
    Vec3 position;
    Vec3 normal;
  };
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;

  // Coarse: half the segments of the round meshes, for those a few pixels across.
  enum class Detail { Full, Coarse };
  static PrimitiveGeometry build(PrimitiveMesh mesh, Detail detail = Detail::Full);
};

}  // namespace ts
