#pragma once
// RuntimeMeshes: the GPU copies of meshes built at run time (MeshHolder), uploaded again
// whenever the mesh's version changes and dropped once the mesh is gone. Same vertex layout
// as the built-in meshes: position at location 0, normal at location 1.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/ProceduralMesh.h"
#include "viewer/Gl.h"

namespace ts {

class RuntimeMeshes {
 public:
  RuntimeMeshes() = default;
  ~RuntimeMeshes();
  RuntimeMeshes(const RuntimeMeshes&) = delete;
  RuntimeMeshes& operator=(const RuntimeMeshes&) = delete;

  // Binds the mesh's vertex array (uploading it first if it changed) and draws it.
  void draw(const std::shared_ptr<Mesh>& mesh);
  // Frees the copies of meshes that no longer exist; once a frame.
  void prune();

 private:
  struct Gpu {
    std::weak_ptr<Mesh> mesh;
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint64_t version = ~uint64_t(0);
    GLsizei count = 0;
  };
  void release(Gpu& g);
  std::unordered_map<const Mesh*, Gpu> meshes_;
  std::vector<float> scratch_;
};

// Debug lines of the frame (DebugLines), drawn over the scene's meshes and under the
// overlay, depth tested, writing no depth.
class DebugLineRenderer {
 public:
  DebugLineRenderer();
  ~DebugLineRenderer();
  DebugLineRenderer(const DebugLineRenderer&) = delete;
  DebugLineRenderer& operator=(const DebugLineRenderer&) = delete;
  void draw(const std::vector<struct DebugLineVertex>& vertices, const float* viewProjection);

 private:
  std::unique_ptr<class ShaderProgram> program_;
  GLuint vao_ = 0, vbo_ = 0;
  GLint uMvp_ = -1;
};

struct DebugLineVertex {
  float x, y, z;
  float r, g, b, a;
};

}  // namespace ts
