#include "viewer/SceneRenderer.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ProceduralMesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/runtime/Engine.h"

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
  // Depths 0.5 to 1: the overlay owns the nearer half.
  gl_Position = vec4(p.xy, 0.5 * (p.z + p.w), p.w);
}
)";

const char* kFragment = R"(
in vec3 v_normal;
uniform vec4 u_color;
uniform vec3 u_light;
layout(location = 0) out vec4 o_color;
void main() {
  vec3 n = normalize(v_normal);
  float sun = max(dot(n, -u_light), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  o_color = vec4(u_color.rgb * (0.30 + 0.20 * sky + 0.65 * sun), u_color.a);
}
)";

// Below this radius on screen, in pixels, half the segments keep a round mesh's outline
// within 0.4 pixels of the full one's.
constexpr float kCoarseBelowPixels = 12.0f;

// From above, behind the usual camera's left shoulder, towards +Z.
const glm::vec3 kLight = glm::normalize(glm::vec3(0.35f, -0.75f, 0.55f));

}  // namespace

SceneRenderer::SceneRenderer() : program_("scene", kVertex, kFragment) {
  uMvp_ = program_.uniform("u_mvp");
  uNormal_ = program_.uniform("u_normal");
  uColor_ = program_.uniform("u_color");
  uLight_ = program_.uniform("u_light");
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

void SceneRenderer::visit(const SceneObject& o, const glm::mat4& parent) {
  if (!o.activeSelf()) return;
  glm::mat4 world = parent * glm::translate(glm::mat4(1.0f), o.localPosition()) *
                    glm::mat4_cast(o.localRotation()) * glm::scale(glm::mat4(1.0f), o.localScale());
  const MeshHolder* holder = nullptr;
  for (const auto& c : o.components())
    if (auto* h = dynamic_cast<const MeshHolder*>(c.get()); h && h->enabled() && !h->removed()) holder = h;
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
        drawOne(world * local, pm.set() ? pm.asset->color : Vec4(1.0f), nullptr, part.shape);
      }
      continue;
    }
    const Material& m = r->materials()[0];
    const Vec4 colour = m.set() ? m.asset->color : Vec4(1.0f);
    if (holder && !holder->mesh) continue;
    if (colour.w < 1.0f) {
      translucent_.push_back({world, colour, holder ? holder->mesh : nullptr, r->mesh});
      continue;
    }
    drawOne(world, colour, holder ? &holder->mesh : nullptr, r->mesh);
  }
  for (const auto& child : o.children()) visit(*child, world);
}

void SceneRenderer::drawOne(const glm::mat4& world, const Vec4& colour,
                            const std::shared_ptr<Mesh>* mesh, PrimitiveMesh primitive) {
  glm::mat4 mvp = viewProjection_ * world;
  glm::mat3 normal = glm::inverseTranspose(glm::mat3(world));
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
  glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
  glUniform4fv(uColor_, 1, glm::value_ptr(colour));
  if (mesh) runtime_.draw(*mesh);
  else meshes_.draw(primitive, detailFor(world));
  ++drawCalls_;
}

void SceneRenderer::draw(const Engine& engine, int width, int height) {
  drawCalls_ = 0;
  Camera* camera = Camera::view(engine);
  if (!camera) return;
  const glm::mat4 projection =
      camera->projection(static_cast<float>(width) / static_cast<float>(height));
  viewProjection_ = projection * camera->viewMatrix();
  pixelsPerUnit_ = projection[1][1] * static_cast<float>(height) * 0.5f;
  glUseProgram(program_.id());
  glUniform3fv(uLight_, 1, glm::value_ptr(kLight));
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  const glm::mat4 identity(1.0f);
  for (const auto& root : engine.scene().roots()) visit(*root, identity);
  for (const auto& root : engine.keptScene().roots()) visit(*root, identity);
  glDisable(GL_CULL_FACE);
  if (!translucent_.empty()) {
    // Seen from either side, over what is opaque, without hiding each other.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Translucent& t : translucent_) drawOne(t.world, t.colour, t.mesh ? &t.mesh : nullptr, t.primitive);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    translucent_.clear();
  }
  runtime_.prune();
  lineVertices_.clear();
  for (const DebugLines::Line& l : const_cast<Engine&>(engine).debugLines().lines()) {
    lineVertices_.push_back({l.from.x, l.from.y, l.from.z, l.color.x, l.color.y, l.color.z, l.color.w});
    lineVertices_.push_back({l.to.x, l.to.y, l.to.z, l.color.x, l.color.y, l.color.z, l.color.w});
  }
  glDepthMask(GL_FALSE);
  lines_.draw(lineVertices_, glm::value_ptr(viewProjection_));
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

}  // namespace ts
