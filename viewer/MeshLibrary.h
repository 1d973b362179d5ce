#pragma once
// MeshLibrary: the built-in meshes on the GPU, built once with the renderer. Each has its
// own vertex array: position at location 0, normal at location 1, in two levels of detail.
#include <array>

#include "engine/render/PrimitiveMesh.h"
#include "viewer/Gl.h"
#include "viewer/PrimitiveGeometry.h"

namespace ts {

class MeshLibrary {
 public:
  MeshLibrary();
  ~MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // Binds the mesh's vertex array and draws it.
  void draw(PrimitiveMesh mesh, PrimitiveGeometry::Detail detail) const;

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  static constexpr size_t kMeshes = static_cast<size_t>(PrimitiveMesh::Count);
  std::array<Gpu, 2 * kMeshes> meshes_;  // full detail, then coarse
};

}  // namespace ts
