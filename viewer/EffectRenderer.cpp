/*
 * Turns the playing bursts and the trails of both scenes into GL draws in three stages. draw()
 * finds the camera and walks the live and the kept scene, building ribbon vertices on the CPU and
 * recording for each effect a range or count and a screen box. It then uploads the ribbons and
 * calls issue() once, or once per non-empty strip, where the boxes decide what can be skipped. The
 * recorded entries hold pointers into the components, so they are good only within the draw() that
 * collected them. Ribbons go before bursts, with straight alpha for the first and premultiplied
 * alpha for the second.
 */
#include "viewer/EffectRenderer.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "engine/render/Trail.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

// Particle i of a burst is vertex i, drawn as a point sprite (one vertex and one primitive
// per particle: a software rasteriser pays per vertex and per triangle); no attributes. The
// hash and the direction repeat particleDirection() of engine/render/Particles.cpp.
const char* kParticleVertex = R"(
uniform mat4 u_viewProj;
uniform vec3 u_origin;
uniform uint u_seed;
uniform float u_age;
uniform float u_life;
uniform float u_speed;
uniform float u_gravity;
uniform float u_size;
uniform float u_pixelsPerUnit;
uint hash(uint x) {
  x ^= x >> 16u;
  x *= 0x7feb352du;
  x ^= x >> 15u;
  x *= 0x846ca68bu;
  x ^= x >> 16u;
  return x;
}
float unit(uint h) { return float(h & 0xffffffu) / 16777216.0; }
void main() {
  uint base = u_seed * 0x9e3779b9u + uint(gl_VertexID) * 2u;
  float z = 2.0 * unit(hash(base)) - 1.0;
  float a = 6.2831853 * unit(hash(base + 1u));
  float r = sqrt(max(0.0, 1.0 - z * z));
  vec3 d = vec3(r * cos(a), 0.5 * z + 0.6, r * sin(a));
  float t = u_age;
  vec3 p = u_origin + d * u_speed * t + vec3(0.0, -0.5 * u_gravity * t * t, 0.0);
  // Each particle a little different in size, shrinking as it fades.
  float s = u_size * (0.6 + 0.8 * unit(hash(base + 7u))) * (1.0 - 0.5 * u_life);
  vec4 q = u_viewProj * vec4(p, 1.0);
  gl_Position = vec4(q.xy, 0.5 * (q.z + q.w), q.w);
  gl_PointSize = max(1.0, s * u_pixelsPerUnit / max(q.w, 1e-4));
}
)";

// u_color's alpha has the burst's fade in it. The colour leaves premultiplied, so that one
// blend factor serves all four channels, and clamped as the blender would clamp it.
const char* kParticleFragment = R"(
uniform vec4 u_color;
layout(location = 0) out vec4 o_color;
void main() {
  vec2 c = 2.0 * gl_PointCoord - 1.0;
  // No discard (it costs a software rasteriser its early depth test): outside the disc the
  // alpha is 0.
  float soft = max(1.0 - dot(c, c), 0.0);
  float a = clamp(u_color.a * soft, 0.0, 1.0);
  o_color = vec4(clamp(u_color.rgb * (0.75 + 0.5 * soft), 0.0, 1.0) * a, a);
}
)";

const char* kTrailVertex = R"(
layout(location = 0) in vec4 a_point;
uniform mat4 u_viewProj;
out float v_alpha;
void main() {
  v_alpha = a_point.w;
  vec4 q = u_viewProj * vec4(a_point.xyz, 1.0);
  gl_Position = vec4(q.xy, 0.5 * (q.z + q.w), q.w);
}
)";

// The colour leaves with straight alpha, unlike the particles', so issue() must set a blend
// function that multiplies by the source alpha for this program.
const char* kTrailFragment = R"(
in float v_alpha;
uniform vec4 u_color;
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(u_color.rgb, u_color.a * v_alpha); }
)";

}  // namespace

EffectRenderer::EffectRenderer()
    : particleProgram_("particles", kParticleVertex, kParticleFragment),
      trailProgram_("trail", kTrailVertex, kTrailFragment) {
  // Locations stay fixed once a program is linked, so they are looked up here once rather than in
  // each draw.
  const ShaderProgram& p = particleProgram_;
  pViewProj_ = p.uniform("u_viewProj");
  pOrigin_ = p.uniform("u_origin");
  pSeed_ = p.uniform("u_seed");
  pAge_ = p.uniform("u_age");
  pSpeed_ = p.uniform("u_speed");
  pGravity_ = p.uniform("u_gravity");
  pSize_ = p.uniform("u_size");
  pColor_ = p.uniform("u_color");
  pLife_ = p.uniform("u_life");
  pPixels_ = p.uniform("u_pixelsPerUnit");
  tViewProj_ = trailProgram_.uniform("u_viewProj");
  tColor_ = trailProgram_.uniform("u_color");
  // A core profile refuses to draw with no vertex array bound, even when the shader reads no
  // attributes; the bursts bind this one.
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &ribbonVao_);
  glGenBuffers(1, &ribbonVbo_);
  glBindVertexArray(ribbonVao_);
  glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
  glEnableVertexAttribArray(0);
  // The vertex array remembers the buffer bound at this call. Later glBufferData calls keep the
  // same buffer name, so growing the buffer needs no new attribute setup. The four floats are x,
  // y, z and the fade.
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(RibbonVertex), nullptr);
  glBindVertexArray(0);
}

// The GL context that made these objects must still be current here.
EffectRenderer::~EffectRenderer() {
  glDeleteBuffers(1, &ribbonVbo_);
  glDeleteVertexArrays(1, &ribbonVao_);
  glDeleteVertexArrays(1, &emptyVao_);
}

// The tests repeat those of collect in draw(); a change to what counts as drawable has to be made
// in both places.
bool EffectRenderer::pending(const Engine& engine) {
  bool any = false;
  auto look = [&](SceneObject& o) {
    // Once something is found, the objects still to be visited cost no more than this test.
    if (any || !o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (c->removed() || !c->enabled()) continue;
      if (auto* p = dynamic_cast<const Particles*>(c.get()))
        any = any || (p->isPlaying() && p->count > 0);
      else if (auto* t = dynamic_cast<const Trail*>(c.get()))
        any = any || t->pointCount() >= 2;
    }
  };
  engine.scene().visit(look);
  engine.keptScene().visit(look);
  return any;
}

void EffectRenderer::draw(const Engine& engine, int width, int height, const std::array<ScissorBox, 4>* strips) {
  // Reset before the camera is looked for, so that a frame without one reports zeros and not the
  // last frame's counts.
  drawCalls_ = particles_ = trailPoints_ = 0;
  const Camera* camera = Camera::view(engine);
  if (!camera) return;
  const glm::mat4 projection = camera->projection(static_cast<float>(width) / static_cast<float>(height));
  const glm::mat4 viewProj = projection * camera->viewMatrix();
  const Vec3 eye = camera->object().position();
  const Vec3 right = camera->object().right();
  // A length of one unit at distance w covers this many pixels divided by w.
  const float pixelsPerUnit = projection[1][1] * 0.5f * static_cast<float>(height);
  // The viewport may start away from the corner of the framebuffer, while strips are in
  // framebuffer pixels, so its offset goes into the boxes.
  GLint viewport[4] = {0, 0, width, height};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Widens a box by a projected point and a pixel around it. With a viewport starting at x = 100
  // and 400 wide, q.x / q.w = 0.5 lands on 100 + 0.75 * 400 = 400, so the box reaches at least
  // from 399 to 401.
  auto grow = [&](Box& box, const Vec3& world) {
    const glm::vec4 q = viewProj * glm::vec4(world, 1.0f);
    // Written as a negated test so that a NaN also takes this branch. Later points cannot shrink
    // the box again.
    if (!(q.w > 1e-6f)) {  // behind the eye: the clipped triangle may reach anywhere
      box = {-1e30f, -1e30f, 1e30f, 1e30f};
      return;
    }
    const float x = static_cast<float>(viewport[0]) + (0.5f + 0.5f * q.x / q.w) * static_cast<float>(viewport[2]);
    const float y = static_cast<float>(viewport[1]) + (0.5f + 0.5f * q.y / q.w) * static_cast<float>(viewport[3]);
    box = {std::min(box.x0, x - 1.0f), std::min(box.y0, y - 1.0f), std::max(box.x1, x + 1.0f), std::max(box.y1, y + 1.0f)};
  };

  // Ribbons first, on the CPU: each point pushed out to both sides, across its direction of
  // travel as seen from the camera, narrowing and fading towards the oldest point.
  ribbon_.clear();
  strips_.clear();
  bursts_.clear();
  auto collect = [&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components()) {
      if (c->removed() || !c->enabled()) continue;
      if (auto* p = dynamic_cast<const Particles*>(c.get())) {
        if (p->isPlaying() && p->count > 0) collectBurst(*p, viewProj, pixelsPerUnit, viewport);
      } else if (auto* t = dynamic_cast<const Trail*>(c.get())) {
        const int n = t->pointCount();
        if (n < 2) continue;
        const double now = engine.timeline();
        const GLint first = static_cast<GLint>(ribbon_.size());
        // Inside out, so that the first point sets all four sides.
        Box box{1e30f, 1e30f, -1e30f, -1e30f};
        for (int i = 0; i < n; ++i) {
          const Trail::Point& pt = t->point(i);
          // The first point has no predecessor and uses its successor, with the sign turned: both
          // cases then point from lower to higher index. Otherwise the two sides would swap after
          // the first point and the strip would cross itself.
          const Vec3 along = pt.position - t->point(i == 0 ? 1 : i - 1).position;
          Vec3 dir = i == 0 ? -along : along;
          Vec3 side = glm::cross(dir, eye - pt.position);
          const float len = glm::length(side);
          // The cross product vanishes when two points coincide or the path runs straight along
          // the line of sight; the camera's right then stands in, which avoids dividing by zero.
          side = len > 1e-6f ? side / len : right;
          // 1 for a fresh point, 0 once its age reaches t->time. With a time of 0.5 and an age of
          // 0.2 the fade is 0.6 and the half width 0.5 * width * (0.25 + 0.45) = 0.35 * width. The
          // width never drops below a quarter.
          const float fade = std::clamp(1.0f - static_cast<float>((now - pt.at) / t->time), 0.0f, 1.0f);
          const float w = 0.5f * t->width * (0.25f + 0.75f * fade);
          const Vec3 a = pt.position + side * w;
          const Vec3 b = pt.position - side * w;
          // One vertex on each side, in the same order at each point, as a triangle strip needs: n
          // points make 2n vertices and 2n - 2 triangles.
          ribbon_.push_back({a.x, a.y, a.z, fade});
          ribbon_.push_back({b.x, b.y, b.z, fade});
          grow(box, a);
          grow(box, b);
        }
        strips_.push_back({first, static_cast<GLsizei>(2 * n), &t->color[0], box});
        trailPoints_ += static_cast<size_t>(n);
      }
    }
  };
  engine.scene().visit(collect);
  engine.keptScene().visit(collect);
  // Leaves before any GL state is changed.
  if (bursts_.empty() && strips_.empty()) return;

  if (!strips_.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo_);
    // The buffer only grows, and starts with room for at least eight trails of full length, so
    // that short trails getting longer do not reallocate it.
    if (ribbon_.size() > ribbonCapacity_) {
      ribbonCapacity_ = std::max<size_t>(ribbon_.size(), 2 * Trail::kMaxPoints * 8);
      glBufferData(GL_ARRAY_BUFFER, ribbonCapacity_ * sizeof(RibbonVertex), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, ribbon_.size() * sizeof(RibbonVertex), ribbon_.data());
  }
  // The strips below move the scissor box, so the caller's is kept and put back. The scissor test
  // is not switched on here: strips clip only if the caller has enabled it.
  GLint scissor[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  if (!strips) {
    issue(viewProj, pixelsPerUnit, nullptr);
  } else {
    // An effect reaching two strips is drawn in both and counts as two draw calls, though its
    // particles are counted once. Strips that overlapped would blend it twice where they meet.
    for (const ScissorBox& st : *strips) {
      if (st.empty()) continue;
      glScissor(st.x0, st.y0, st.x1 - st.x0, st.y1 - st.y0);
      issue(viewProj, pixelsPerUnit, &st);
    }
  }
  glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
}

// The box of the sprites the shader will draw, from the same path and sizes, so that the
// burst is drawn only in the strips it reaches.
void EffectRenderer::collectBurst(const Particles& p, const glm::mat4& viewProj, float pixelsPerUnit,
                                  const int viewport[4]) {
  const int n = p.burstCount();
  const float age = p.age();
  const float life = std::clamp(age / p.lifetime, 0.0f, 1.0f);
  Box box{1e30f, 1e30f, -1e30f, -1e30f};
  for (int i = 0; i < n; ++i) {
    const glm::vec4 q = viewProj * glm::vec4(p.particlePosition(i, age), 1.0f);
    // A burst wholly behind the eye keeps its inside-out box, which meets no strip.
    if (!(q.w > 0.0f)) continue;  // behind the eye: clipped away
    // Must stay the same formula as s in the vertex shader, or the box no longer encloses the
    // sprites. For size 0.2, a random value of 0.5 and life 0.5 it gives 0.2 * 1.0 * 0.75 = 0.15.
    const float s = p.size * (0.6f + 0.8f * particleRandom(p.seed(), i, 7)) * (1.0f - 0.5f * life);
    const float x = static_cast<float>(viewport[0]) + (0.5f + 0.5f * q.x / q.w) * static_cast<float>(viewport[2]);
    const float y = static_cast<float>(viewport[1]) + (0.5f + 0.5f * q.y / q.w) * static_cast<float>(viewport[3]);
    // Half the point's size (before the GPU's limit: the box may be too large, never too
    // small), and a pixel for our arithmetic and the GPU's to differ.
    const float r = 0.5f * std::max(1.0f, s * pixelsPerUnit / std::max(q.w, 1e-4f)) + 1.0f;
    box = {std::min(box.x0, x - r), std::min(box.y0, y - r), std::max(box.x1, x + r), std::max(box.y1, y + r)};
  }
  // The fade is linear: a colour alpha of 0.8 at life 0.25 leaves 0.6.
  bursts_.push_back({&p, n, life, p.color.w * (1.0f - life), box});
  particles_ += static_cast<size_t>(n);
}

// Draws the collected effects that reach the strip, or all non-empty ones when it is null. Expects
// the ribbons to be uploaded and the scissor box already set.
void EffectRenderer::issue(const glm::mat4& viewProj, float pixelsPerUnit, const ScissorBox* strip) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);

  // Program, blending and vertex array are set at the first effect that passes the box test, so a
  // strip that none reaches pays for no switch.
  bool ready = false;
  for (const Strip& s : strips_) {
    if (strip && !s.box.meets(*strip)) continue;
    if (!ready) {
      // Alpha has its own source factor, so that the target's alpha adds up as coverage: 0.5 drawn
      // over 1 gives 0.5 + 0.5 = 1, where GL_SRC_ALPHA would leave 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUseProgram(trailProgram_.id());
      glUniformMatrix4fv(tViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
      glBindVertexArray(ribbonVao_);
      ready = true;
    }
    glUniform4fv(tColor_, 1, s.color);
    glDrawArrays(GL_TRIANGLE_STRIP, s.first, s.count);
    ++drawCalls_;
  }

  // The bursts need another program, blend function and vertex array, so the setup has to run
  // again.
  ready = false;
  for (const Burst& b : bursts_) {
    if (b.count == 0 || (strip && !b.box.meets(*strip))) continue;
    if (!ready) {
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glUseProgram(particleProgram_.id());
      glUniformMatrix4fv(pViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
      glUniform1f(pPixels_, pixelsPerUnit);
#if !defined(__EMSCRIPTEN__)
      // Desktop GL ignores gl_PointSize unless this is on; OpenGL ES has no such switch and always
      // obeys it.
      glEnable(GL_PROGRAM_POINT_SIZE);
#endif
      glBindVertexArray(emptyVao_);
      ready = true;
    }
    const Particles* p = b.particles;
    const Vec3 origin = p->origin();
    glUniform3fv(pOrigin_, 1, glm::value_ptr(origin));
    glUniform1ui(pSeed_, p->seed());
    glUniform1f(pAge_, p->age());
    glUniform1f(pLife_, b.life);
    glUniform1f(pSpeed_, p->speed);
    glUniform1f(pGravity_, p->gravity);
    glUniform1f(pSize_, p->size);
    // b.alpha takes the place of the colour's own alpha, as it already includes the fade.
    glUniform4f(pColor_, p->color.x, p->color.y, p->color.z, b.alpha);
    glDrawArrays(GL_POINTS, 0, b.count);
    ++drawCalls_;
  }

  glBindVertexArray(0);
#if !defined(__EMSCRIPTEN__)
  glDisable(GL_PROGRAM_POINT_SIZE);
#endif
  // Ends in a fixed state, not the one found on entry: straight-alpha blend function, blending and
  // depth test off, depth writes on. With the mask left off, a later glClear would not clear the
  // depth buffer.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace ts
