#pragma once
// MeshLibrary: the built-in meshes on the GPU, built once with the renderer. Each has its
// own vertex array: position at location 0, normal at location 1.
#include <array>

#include "engine/render/PrimitiveMesh.h"
#include "viewer/Gl.h"

namespace ts {

class MeshLibrary {
 public:
  MeshLibrary();
  ~MeshLibrary();
  MeshLibrary(const MeshLibrary&) = delete;
  MeshLibrary& operator=(const MeshLibrary&) = delete;

  // Binds the mesh's vertex array and draws it.
  void draw(PrimitiveMesh mesh) const;

 private:
  struct Gpu {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  std::array<Gpu, static_cast<size_t>(PrimitiveMesh::Count)> meshes_;
};

}  // namespace ts
