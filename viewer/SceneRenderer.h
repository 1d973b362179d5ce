#pragma once
// SceneRenderer: draws the MeshRenderers of objects active in the hierarchy through the view
// camera, each with the colour of its material slot 0, lit by one directional light and a
// soft sky term. Without a view camera it draws nothing (the background stays).
//
// Meshes on and below an object whose Outline is enabled get an outline first: the mesh
// again, its back faces pushed outwards on screen by the outline's width, in its colour. The mesh drawn over it covers all but the rim, and the rim keeps
// the depth of the mesh's far side, so nearer objects still hide it.
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "viewer/Gl.h"
#include "viewer/MeshLibrary.h"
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
  void visit(const SceneObject& o, const glm::mat4& parent, const class Outline* outline);
  void drawOutline(const class Outline& outline, PrimitiveMesh mesh, PrimitiveGeometry::Detail detail,
                   const glm::mat4& mvp, const glm::mat3& normal);
  PrimitiveGeometry::Detail detailFor(const glm::mat4& world) const;

  MeshLibrary meshes_;
  ShaderProgram program_;
  GLint uMvp_, uNormal_, uColor_, uLight_;
  ShaderProgram outlineProgram_;
  GLint uOutlineMvp_, uOutlineViewProjection_, uOutlineNormal_, uOutlineColor_, uOutlineWidth_;
  glm::mat4 viewProjection_{1.0f};
  float pixelsPerUnit_ = 1.0f;  // on screen, of a length at unit distance
  glm::vec2 viewport_{1.0f};    // pixels
  float referenceScale_ = 1.0f;  // pixels per pixel of the 1080 x 1920 reference screen
  size_t drawCalls_ = 0;
};

}  // namespace ts
