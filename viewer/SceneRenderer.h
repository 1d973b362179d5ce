#pragma once
// SceneRenderer: draws the MeshRenderers of objects active in the hierarchy through the view
// camera, each with the colour of its material slot 0, lit by one directional light and a
// soft sky term. Without a view camera it draws nothing (the background stays).
// A MeshHolder beside a MeshRenderer shows its run-time mesh instead of the built-in one; a
// material with alpha below 1 draws it translucent, both faces, after the opaque meshes.
// The engine's debug lines of the frame are drawn last, over everything of the scene.
#include <glm/mat4x4.hpp>
#include <memory>
#include <vector>

#include "engine/data/Assets.h"
#include "viewer/Gl.h"
#include "viewer/MeshLibrary.h"
#include "viewer/RuntimeMeshes.h"
#include "viewer/ShaderProgram.h"

namespace ts {

class Engine;
class SceneObject;

class SceneRenderer {
 public:
  SceneRenderer();

  // Into the current viewport of this many pixels; depth on, culling on. Round meshes a
  // few pixels across are drawn with fewer triangles.
  void draw(const Engine& engine, int width, int height);
  size_t drawCalls() const { return drawCalls_; }

 private:
  void visit(const SceneObject& o, const glm::mat4& parent);
  PrimitiveGeometry::Detail detailFor(const glm::mat4& world) const;

  struct Translucent {
    glm::mat4 world;
    Vec4 colour;
    std::shared_ptr<Mesh> mesh;
    PrimitiveMesh primitive;
  };
  void drawOne(const glm::mat4& world, const Vec4& colour, const std::shared_ptr<Mesh>* mesh,
               PrimitiveMesh primitive);

  MeshLibrary meshes_;
  RuntimeMeshes runtime_;
  DebugLineRenderer lines_;
  std::vector<Translucent> translucent_;
  std::vector<DebugLineVertex> lineVertices_;
  ShaderProgram program_;
  GLint uMvp_, uNormal_, uColor_, uLight_;
  glm::mat4 viewProjection_{1.0f};
  float pixelsPerUnit_ = 1.0f;  // on screen, of a length at unit distance
  size_t drawCalls_ = 0;
};

}  // namespace ts
