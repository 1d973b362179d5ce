#pragma once
// A mesh built at run time from vertex and triangle lists, and the component that shows it.
//
// Mesh: positions in the local space of the object that shows it, triangles as index
// triples (clockwise seen from the front, as the built-in meshes), normals recomputed on
// request (area-weighted per vertex). Rebuilding a mesh of the same size allocates nothing.
//
// MeshHolder: shows a shared Mesh in place of the MeshRenderer's built-in mesh on the
// same object, drawn with its material slot 0; a colour with alpha below 1 draws it
// translucent, both faces, after the opaque meshes.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Mesh {
 public:
  void clear();
  void setVertices(std::span<const Vec3> vertices);
  // Indices beyond the vertex list are an error (SceneDataError); a count not a multiple
  // of 3 drops the rest.
  void setTriangles(std::span<const uint32_t> indices);
  void recalculateNormals();

  const std::vector<Vec3>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  const std::vector<Vec3>& normals() const { return normals_; }
  // Bumped on every change, so a renderer knows when to upload again.
  uint64_t version() const { return version_; }

 private:
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> triangles_;
  std::vector<Vec3> normals_;
  uint64_t version_ = 0;
};

class MeshHolder : public Component {
 public:
  std::shared_ptr<Mesh> mesh;  // null: nothing drawn
  static void describe(ClassBinder<MeshHolder>& d);
};

}  // namespace ts
