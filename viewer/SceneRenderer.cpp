#include "viewer/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ProceduralMesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "viewer/CoverStrips.h"
#include "viewer/Letterbox.h"

namespace ts {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat3 u_normal;
out vec3 v_normal;
void main() {
  v_normal = u_normal * a_normal;
  vec4 p = u_mvp * vec4(a_pos, 1.0);
  // Depths 0.5 to 1: the outlines' rims draw at 0.5, in front of it all.
  gl_Position = vec4(p.xy, 0.5 * (p.z + p.w), p.w);
}
)";

// The one light of the scene: sun from u_light, sky from above, some ambient. Shared by the
// per-pixel and the per-vertex programs, so both light a face alike.
#define TS_LIT_GLSL                                                  \
  "vec4 lit(vec3 n, vec4 color, vec3 light) {\n"                    \
  "  float sun = max(dot(n, -light), 0.0);\n"                       \
  "  float sky = 0.5 + 0.5 * n.y;\n"                                \
  "  return vec4(color.rgb * (0.30 + 0.20 * sky + 0.65 * sun), color.a);\n" \
  "}\n"

const char* kFragment = R"(
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_light;
layout(location = 0) out vec4 o_color;
)" TS_LIT_GLSL R"(
void main() { o_color = lit(normalize(v_normal), u_color, u_light); }
)";

// Meshes of flat faces (boxes, planes, quads) have one normal a face, so the light is the
// same all over a face and is worked out once a vertex: a pixel costs the software renderer
// a third of a lit one.
const char* kFlatVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
uniform mat4 u_mvp;
uniform mat3 u_normal;
uniform vec4 u_color;
uniform vec3 u_light;
flat out vec4 v_color;
)" TS_LIT_GLSL R"(
void main() {
  v_color = lit(normalize(u_normal * a_normal), u_color, u_light);
  vec4 p = u_mvp * vec4(a_pos, 1.0);
  gl_Position = vec4(p.xy, 0.5 * (p.z + p.w), p.w);
}
)";

#undef TS_LIT_GLSL

const char* kFlatFragment = R"(
flat in vec4 v_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = v_color; }
)";

bool flatFaced(PrimitiveMesh mesh) {
  return mesh == PrimitiveMesh::Cube || mesh == PrimitiveMesh::Plane || mesh == PrimitiveMesh::Quad;
}

// The mesh pushed out on screen by the outline's width. The push follows the direction from
// the mesh's centre to the vertex, turned like a normal by the object's placement: every
// built-in mesh is convex about its centre, so that is outwards everywhere, it is the same
// at a corner for all the faces that meet there (no gaps), and a stretched box keeps
// its sides' rims as wide as its ends'.
const char* kOutlineVertex = R"(
layout(location = 0) in vec3 a_pos;
uniform mat4 u_mvp;
uniform mat4 u_vp;
uniform mat3 u_normal;
uniform vec2 u_width;    // outline width in clip units per axis (2 * pixels / viewport)
void main() {
  vec4 p = u_mvp * vec4(a_pos, 1.0);
  float r = length(a_pos);
  if (r > 1e-6 && p.w > 0.0) {
    vec3 n = normalize(u_normal * (a_pos / r));
    vec4 q = p + u_vp * vec4(n * (0.01 * p.w), 0.0);
    vec2 d = (q.xy / q.w - p.xy / p.w) / u_width;
    float len = length(d);
    if (len > 1e-9) p.xy += d / len * u_width * p.w;
  }
  // In front of the whole scene (depth 0.5), behind the overlay.
  gl_Position = vec4(p.xy, 0.0, p.w);
}
)";

const char* kOutlineFragment = R"(
uniform vec4 u_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(u_color.rgb, 1.0); }
)";

// Below this radius on screen, in pixels, half the segments keep a round mesh's outline
// within 0.4 pixels of the full one's.
constexpr float kCoarseBelowPixels = 12.0f;

// A drawn mesh reaches this many reference pixels past its bounds (a rasterised edge).
constexpr float kBoundsMargin = 2.0f;

// The built-in meshes' extent from their centre (see PrimitiveGeometry).
glm::vec3 halfExtent(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Capsule:
    case PrimitiveMesh::Cylinder:
      return {0.5f, 1.0f, 0.5f};
    case PrimitiveMesh::Plane:
      return {5.0f, 0.0f, 5.0f};
    case PrimitiveMesh::Quad:
      return {0.5f, 0.5f, 0.0f};
    default:
      return glm::vec3(0.5f);
  }
}

struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T& v) {
    add(&v, sizeof v);
  }
};

// From above, behind the usual camera's left shoulder, towards +Z.
const glm::vec3 kLight = glm::normalize(glm::vec3(0.35f, -0.75f, 0.55f));

}  // namespace

SceneRenderer::SceneRenderer()
    : program_("scene", kVertex, kFragment),
      flatProgram_("scene flat", kFlatVertex, kFlatFragment),
      outlineProgram_("outline", kOutlineVertex, kOutlineFragment) {
  uMvp_ = program_.uniform("u_mvp");
  uNormal_ = program_.uniform("u_normal");
  uColor_ = program_.uniform("u_color");
  uLight_ = program_.uniform("u_light");
  fMvp_ = flatProgram_.uniform("u_mvp");
  fNormal_ = flatProgram_.uniform("u_normal");
  fColor_ = flatProgram_.uniform("u_color");
  fLight_ = flatProgram_.uniform("u_light");
  uOutlineMvp_ = outlineProgram_.uniform("u_mvp");
  uOutlineViewProjection_ = outlineProgram_.uniform("u_vp");
  uOutlineNormal_ = outlineProgram_.uniform("u_normal");
  uOutlineColor_ = outlineProgram_.uniform("u_color");
  uOutlineWidth_ = outlineProgram_.uniform("u_width");
}

void SceneRenderer::drawOutlines() {
  if (outlines_.empty()) return;
  auto drawMesh = [this](const OutlinedMesh& m) {
    if (m.runtime) runtime_.draw(*m.runtime);
    else meshes_.draw(m.mesh, m.detail);
  };
  glEnable(GL_STENCIL_TEST);
  glStencilMask(0xFF);
  glClear(GL_STENCIL_BUFFER_BIT);
  GLint mark = 0;
  for (size_t begin = 0; begin < outlines_.size();) {
    // One run of meshes under the same outline: their rims must not cover each other.
    size_t end = begin;
    while (end < outlines_.size() && outlines_[end].outline == outlines_[begin].outline) ++end;
    const Outline& outline = *outlines_[begin].outline;
    if (++mark > 255) {
      glClear(GL_STENCIL_BUFFER_BIT);
      mark = 1;
    }
    // The meshes' whole silhouette, hidden parts included, goes into the stencil only...
    glUseProgram(program_.id());
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glStencilFunc(GL_ALWAYS, mark, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    for (size_t i = begin; i < end; ++i) {
      glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(outlines_[i].mvp));
      drawMesh(outlines_[i]);
      ++drawCalls_;
    }
    // ...and the pushed-out meshes draw around it: the rim shows over the 3D scene, so a
    // highlight is never lost behind what stands in front, and under the overlay.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glStencilFunc(GL_NOTEQUAL, mark, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glUseProgram(outlineProgram_.id());
    const float pixels = outline.width * referenceScale_;
    glUniformMatrix4fv(uOutlineViewProjection_, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniform4fv(uOutlineColor_, 1, glm::value_ptr(outline.color));
    glUniform2f(uOutlineWidth_, 2.0f * pixels / viewport_.x, 2.0f * pixels / viewport_.y);
    if (pixels > 0.0f) {
      for (size_t i = begin; i < end; ++i) {
        glUniformMatrix4fv(uOutlineMvp_, 1, GL_FALSE, glm::value_ptr(outlines_[i].mvp));
        glUniformMatrix3fv(uOutlineNormal_, 1, GL_FALSE, glm::value_ptr(outlines_[i].normal));
        drawMesh(outlines_[i]);
        ++drawCalls_;
      }
    }
    glDepthMask(GL_TRUE);
    begin = end;
  }
  glDisable(GL_STENCIL_TEST);
  glUseProgram(program_.id());
}

PrimitiveGeometry::Detail SceneRenderer::detailFor(const glm::mat4& world) const {
  // The round meshes' radius about their Y axis, in pixels on screen at their centre.
  const float radius =
      0.5f * std::max(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[2])));
  const float w = (viewProjection_ * world[3]).w;
  return w > 0.0f && radius * pixelsPerUnit_ < kCoarseBelowPixels * w
             ? PrimitiveGeometry::Detail::Coarse
             : PrimitiveGeometry::Detail::Full;
}

void SceneRenderer::visit(const SceneObject& o, const glm::mat4& parent, const Outline* outline) {
  if (!o.activeSelf()) return;
  glm::mat4 world = parent * glm::translate(glm::mat4(1.0f), o.localPosition()) *
                    glm::mat4_cast(o.localRotation()) * glm::scale(glm::mat4(1.0f), o.localScale());
  const MeshHolder* holder = nullptr;
  for (const auto& c : o.components()) {
    if (auto* h = dynamic_cast<const MeshHolder*>(c.get()); h && h->enabled() && !h->removed()) holder = h;
    if (&c->classInfo() == ClassOf<Outline>::info && c->enabled() && !c->removed())
      outline = static_cast<const Outline*>(c.get());
  }
  for (const auto& c : o.components()) {
    auto* r = dynamic_cast<const MeshRenderer*>(c.get());
    if (!r || !r->enabled() || r->removed() || r->materials().empty()) continue;
    if (auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(r)) {
      // A character: each part in the colour of its slot (slot 0 when it has no such slot).
      for (const CharacterPart& part : characterParts(skinned->character)) {
        const size_t slot = part.slot < static_cast<int>(r->materials().size()) ? part.slot : 0;
        const Material& pm = r->materials()[slot];
        const glm::mat4 local = glm::translate(glm::mat4(1.0f), part.position) *
                                glm::mat4_cast(eulerToQuat(part.rotation)) *
                                glm::scale(glm::mat4(1.0f), part.scale);
        add(world * local, pm.set() ? pm.asset->color : Vec4(1.0f), nullptr, part.shape);
      }
      continue;
    }
    const Material& m = r->materials()[0];
    const Vec4 colour = m.set() ? m.asset->color : Vec4(1.0f);
    if (holder && !holder->mesh) continue;
    if (outline)
      outlines_.push_back({outline, holder ? &holder->mesh : nullptr, r->mesh, detailFor(world),
                           viewProjection_ * world, glm::inverseTranspose(glm::mat3(world))});
    add(world, colour, holder ? &holder->mesh : nullptr, r->mesh);
  }
  for (const auto& child : o.children()) visit(*child, world, outline);
}

void SceneRenderer::add(const glm::mat4& world, const Vec4& colour, const std::shared_ptr<Mesh>* mesh,
                        PrimitiveMesh primitive) {
  Draw d{viewProjection_ * world, glm::inverseTranspose(glm::mat3(world)), colour, mesh, primitive,
         detailFor(world), !mesh, {}};
  if (mesh) {
    changes_ = true;  // built at run time: its vertices may change under the same pointer
  } else {
    // The box around the mesh on screen, unless a corner of it lies behind the camera.
    const glm::vec3 e = halfExtent(primitive);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (int c = 0; c < 8 && d.bounded; ++c) {
      const glm::vec4 p = d.mvp * glm::vec4(c & 1 ? e.x : -e.x, c & 2 ? e.y : -e.y, c & 4 ? e.z : -e.z, 1.0f);
      if (!(p.w > 1e-4f)) {
        d.bounded = false;
        break;
      }
      const float x = p.x / p.w, y = p.y / p.w;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
    d.bounds = {(x0 * 0.5f + 0.5f) * Letterbox::kReferenceWidth - kBoundsMargin,
                (y0 * 0.5f + 0.5f) * Letterbox::kReferenceHeight - kBoundsMargin,
                (x1 * 0.5f + 0.5f) * Letterbox::kReferenceWidth + kBoundsMargin,
                (y1 * 0.5f + 0.5f) * Letterbox::kReferenceHeight + kBoundsMargin};
  }
  Fnv f{signature_};
  f.add(d.mvp);
  f.add(d.colour);
  f.add(primitive);
  f.add(d.detail);
  signature_ = f.h;
  (colour.w < 1.0f ? translucent_ : opaque_).push_back(d);
}

bool SceneRenderer::hidden(const Draw& d, const Rect& clip, const std::vector<Rect>& opaque) const {
  if (!d.bounded) return false;
  // What of it lies on the screen and inside the clip...
  const float x0 = std::max({d.bounds.x0, clip.x0, 0.0f}), y0 = std::max({d.bounds.y0, clip.y0, 0.0f});
  const float x1 = std::min({d.bounds.x1, clip.x1, Letterbox::kReferenceWidth});
  const float y1 = std::min({d.bounds.y1, clip.y1, Letterbox::kReferenceHeight});
  if (x0 >= x1 || y0 >= y1) return true;
  // ...wholly under the opaque rectangles, which do not overlap: their shares add up.
  const float area = (x1 - x0) * (y1 - y0);
  float covered = 0.0f;
  for (const Rect& o : opaque) {
    const float w = std::min(x1, o.x1) - std::max(x0, o.x0), h = std::min(y1, o.y1) - std::max(y0, o.y0);
    if (w > 0.0f && h > 0.0f) covered += w * h;
  }
  return covered >= area * 0.99999f;
}

void SceneRenderer::drawOne(const Draw& d) {
  const bool flat = !d.mesh && flatFaced(d.primitive);
  const ShaderProgram& p = flat ? flatProgram_ : program_;
  if (current_ != p.id()) glUseProgram(current_ = p.id());
  glUniformMatrix4fv(flat ? fMvp_ : uMvp_, 1, GL_FALSE, glm::value_ptr(d.mvp));
  glUniformMatrix3fv(flat ? fNormal_ : uNormal_, 1, GL_FALSE, glm::value_ptr(d.normal));
  glUniform4fv(flat ? fColor_ : uColor_, 1, glm::value_ptr(d.colour));
  if (d.mesh) runtime_.draw(*d.mesh);
  else meshes_.draw(d.primitive, d.detail);
  ++drawCalls_;
}

void SceneRenderer::prepare(const Engine& engine, int width, int height) {
  opaque_.clear();
  translucent_.clear();
  outlines_.clear();
  lineVertices_.clear();
  signature_ = 0;
  changes_ = false;
  Camera* camera = Camera::view(engine);
  camera_ = camera != nullptr;
  if (!camera) return;
  const glm::mat4 projection =
      camera->projection(static_cast<float>(width) / static_cast<float>(height));
  viewProjection_ = projection * camera->viewMatrix();
  pixelsPerUnit_ = projection[1][1] * static_cast<float>(height) * 0.5f;
  viewport_ = glm::vec2(static_cast<float>(width), static_cast<float>(height));
  referenceScale_ = static_cast<float>(height) / 1920.0f;
  const glm::mat4 identity(1.0f);
  for (const auto& root : engine.scene().roots()) visit(*root, identity, nullptr);
  for (const auto& root : engine.keptScene().roots()) visit(*root, identity, nullptr);
  Fnv f{signature_};
  f.add(viewProjection_);
  for (const OutlinedMesh& m : outlines_) {
    f.add(m.outline->color);
    f.add(m.outline->width);
    f.add(m.mvp);
    if (m.runtime) changes_ = true;
  }
  signature_ = f.h;
  for (const DebugLines::Line& l : const_cast<Engine&>(engine).debugLines().lines()) {
    lineVertices_.push_back({l.from.x, l.from.y, l.from.z, l.color.x, l.color.y, l.color.z, l.color.w});
    lineVertices_.push_back({l.to.x, l.to.y, l.to.z, l.color.x, l.color.y, l.color.z, l.color.w});
  }
  if (!lineVertices_.empty()) changes_ = true;
}

void SceneRenderer::draw(const Letterbox& box, const Rect& clip, const std::vector<Rect>& opaque,
                         std::span<const ScissorBox> strips) {
  drawCalls_ = 0;
  if (!camera_) return;
  const ScissorBox c = pixelsOf(box, clip);
  auto eachStrip = [&](const std::vector<Draw>& draws) {
    for (const ScissorBox& st : strips) {
      if (st.empty()) continue;
      glScissor(st.x0, st.y0, st.x1 - st.x0, st.y1 - st.y0);
      const Rect r = referenceOf(box, st);
      for (const Draw& d : draws)
        if (!hidden(d, r, opaque)) drawOne(d);
    }
    glScissor(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
  };
  glUseProgram(flatProgram_.id());
  glUniform3fv(fLight_, 1, glm::value_ptr(kLight));
  glUseProgram(current_ = program_.id());
  glUniform3fv(uLight_, 1, glm::value_ptr(kLight));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  eachStrip(opaque_);
  glDisable(GL_CULL_FACE);
  if (!translucent_.empty()) {
    // Seen from either side, over what is opaque, without hiding each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    eachStrip(translucent_);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  drawOutlines();
  runtime_.prune();
  glDepthMask(GL_FALSE);
  lines_.draw(lineVertices_, glm::value_ptr(viewProjection_));
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace ts
