#pragma once
// SceneRenderer: draws the MeshRenderers of objects active in the hierarchy through the view
// camera, each with the colour of its material slot 0, lit by one directional light and a
// soft sky term. Without a view camera it draws nothing (the background stays).
// A MeshHolder beside a MeshRenderer shows its run-time mesh instead of the built-in one; a
// material with alpha below 1 draws it translucent, both faces, after the opaque meshes.
// The engine's debug lines of the frame are drawn last, over everything of the scene.
//
// Meshes on and below an object whose Outline is enabled get a rim of its colour and width
// once the scene is drawn: their silhouette is marked in the stencil buffer, then the meshes
// pushed outwards on screen by the width are drawn outside it, over the 3D scene and under
// the overlay.
//
// A frame is collected first (prepare), then drawn: what it would draw has a signature, so a
// caller can tell that the 3D picture is the one it drew last, and the draw can leave out
// meshes that fall outside a rectangle of the screen or wholly under opaque rectangles.
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/data/Assets.h"
#include "viewer/CoverStrips.h"
#include "viewer/Gl.h"
#include "viewer/MeshLibrary.h"
#include "viewer/ReferenceRect.h"
#include "viewer/RuntimeMeshes.h"
#include "viewer/ShaderProgram.h"

namespace ts {

class Engine;
class Letterbox;
class SceneObject;

class SceneRenderer {
 public:
  SceneRenderer();

  using Rect = ReferenceRect;

  // Collects the frame for a viewport of this many pixels. Round meshes a few pixels across
  // are drawn with fewer triangles.
  void prepare(const Engine& engine, int width, int height);
  // What the prepared frame draws, as a hash; stable while nothing of the 3D scene changes
  // on screen. changes() is true when it cannot tell (meshes built at run time).
  uint64_t signature() const { return signature_; }
  bool changes() const { return changes_; }
  // Into the current viewport, which the letterbox describes, and its scissor box `clip`;
  // depth on, culling on. Meshes are drawn only inside `strips` (scissor boxes within
  // `clip` that do not overlap; what lies outside them is painted over later), and those
  // wholly under the union of `opaque` (disjoint rectangles drawn over the scene later)
  // are left out.
  void draw(const Letterbox& box, const Rect& clip, const std::vector<Rect>& opaque,
            std::span<const ScissorBox> strips);
  size_t drawCalls() const { return drawCalls_; }

 private:
  void visit(const SceneObject& o, const glm::mat4& parent, const class Outline* outline);
  void drawOutlines();
  PrimitiveGeometry::Detail detailFor(const glm::mat4& world) const;

  struct Draw {
    glm::mat4 mvp;
    glm::mat3 normal;
    Vec4 colour;
    const std::shared_ptr<Mesh>* mesh;  // a MeshHolder's, or null for the built-in one
    PrimitiveMesh primitive;
    PrimitiveGeometry::Detail detail;
    bool bounded;  // its bounds on screen are known
    Rect bounds;
  };
  void add(const glm::mat4& world, const Vec4& colour, const std::shared_ptr<Mesh>* mesh,
           PrimitiveMesh primitive);
  void drawOne(const Draw& d);
  bool hidden(const Draw& d, const Rect& clip, const std::vector<Rect>& opaque) const;

  MeshLibrary meshes_;
  RuntimeMeshes runtime_;
  DebugLineRenderer lines_;
  std::vector<Draw> opaque_, translucent_;
  uint64_t signature_ = 0;
  bool changes_ = false;
  bool camera_ = false;
  std::vector<DebugLineVertex> lineVertices_;
  ShaderProgram program_;
  GLint uMvp_, uNormal_, uColor_, uLight_;
  ShaderProgram flatProgram_;
  GLint fMvp_, fNormal_, fColor_, fLight_;
  GLuint current_ = 0;  // the program in use while drawing
  ShaderProgram outlineProgram_;
  GLint uOutlineMvp_, uOutlineViewProjection_, uOutlineNormal_, uOutlineColor_, uOutlineWidth_;
  glm::mat4 viewProjection_{1.0f};
  float pixelsPerUnit_ = 1.0f;  // on screen, of a length at unit distance
  glm::vec2 viewport_{1.0f};    // pixels
  float referenceScale_ = 1.0f;  // pixels per pixel of the 1080 x 1920 reference screen
  size_t drawCalls_ = 0;
  struct OutlinedMesh {
    const class Outline* outline;
    const std::shared_ptr<Mesh>* runtime;  // a MeshHolder's mesh, or null for the built-in one
    PrimitiveMesh mesh;
    PrimitiveGeometry::Detail detail;
    glm::mat4 mvp;
    glm::mat3 normal;
  };
  std::vector<OutlinedMesh> outlines_;  // this frame's, in drawing order
};

}  // namespace ts
