#include "viewer/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {
const Vec4 kNoCamera{0.08f, 0.08f, 0.10f, 1.0f};

// In whole framebuffer pixels around a box of the overlay, one more for the antialiased
// rims, inside the letterbox.
ScissorBox around(const Letterbox& box, const ReferenceRect& d) {
  const float s = box.scale();
  return {std::max(box.x(), static_cast<int>(std::floor(box.x() + d.x0 * s)) - 1),
          std::max(box.y(), static_cast<int>(std::floor(box.y() + d.y0 * s)) - 1),
          std::min(box.x() + box.width(), static_cast<int>(std::ceil(box.x() + d.x1 * s)) + 1),
          std::min(box.y() + box.height(), static_cast<int>(std::ceil(box.y() + d.y1 * s)) + 1)};
}
constexpr size_t kMostSceneStrips = 16;
// Opaque insides smaller than this many pixels are drawn, not copied: a copy costs a call.
constexpr int kSmallestCopy = 256;
}  // namespace

Renderer::Renderer(const std::string& fontPath) : overlay_(fontPath) {}

Renderer::~Renderer() = default;

void Renderer::render(const Engine& engine, int width, int height) {
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  Letterbox box(width, height);
  overlay_.build(engine, box);
  scene_.prepare(engine, box.width(), box.height());
  const Camera* camera = Camera::view(engine);
  const Vec4 bg = camera ? camera->background : kNoCamera;

  // While the 3D picture changes, frames are drawn whole into the bound framebuffer. Once
  // it stays, the frame is drawn whole once more into a framebuffer of the renderer's own,
  // and from then on only the box around what changed in the overlay is drawn there again;
  // the kept frame is copied to the bound framebuffer.
  const bool effects = EffectRenderer::pending(engine);
  const uint64_t picture = scene_.signature() ^ (static_cast<uint64_t>(std::lround(bg.x * 255.0f)) |
                                                 static_cast<uint64_t>(std::lround(bg.y * 255.0f)) << 8 |
                                                 static_cast<uint64_t>(std::lround(bg.z * 255.0f)) << 16);
  const bool changing = redrawAll_ || scene_.changes() || effects || effectsBefore_ || picture != picture_;
  redrawAll_ = false;
  effectsBefore_ = effects;
  picture_ = picture;
  // The pixels the opaque insides are sure to paint hide all behind them: no mesh draws the
  // largest box of them, and a frame drawn whole copies them in from the layer.
  copies_.clear();
  hole_ = {0, 0, 0, 0};
  const ScissorBox inBox{box.x(), box.y(), box.x() + box.width(), box.y() + box.height()};
  for (const ScissorBox& p : painted_.of(box, overlay_.opaque())) {
    const ScissorBox c = intersection(p, inBox);
    if (c.empty()) continue;
    if ((c.x1 - c.x0) * (c.y1 - c.y0) >= kSmallestCopy) copies_.push_back(c);
    if ((c.x1 - c.x0) * (c.y1 - c.y0) > (hole_.x1 - hole_.x0) * (hole_.y1 - hole_.y0)) hole_ = c;
  }
  const ReferenceRect& d = overlay_.damage();
  if (!d.empty())
    layerStale_ = layerStale_.empty() ? d
                                      : ReferenceRect{std::min(layerStale_.x0, d.x0), std::min(layerStale_.y0, d.y0),
                                                      std::max(layerStale_.x1, d.x1), std::max(layerStale_.y1, d.y1)};
  if (changing) {
    kept_ = false;
    drawWhole(engine, box, bg, width, height, static_cast<GLuint>(target));
    return;
  }
  if (!frame_ || frame_->width() != width || frame_->height() != height) {
    frame_.reset();
    frame_ = std::make_unique<OffscreenTarget>(width, height);
    kept_ = false;
  }
  frame_->bind();
  if (!kept_) {
    drawWhole(engine, box, bg, width, height, frame_->framebuffer());
    kept_ = true;
  } else if (!d.empty()) {
    const ScissorBox p = around(box, d);
    if (!p.empty()) {
      glViewport(box.x(), box.y(), box.width(), box.height());
      glEnable(GL_SCISSOR_TEST);
      glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
      glClearColor(bg.x, bg.y, bg.z, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      draw(engine, box, referenceOf(box, p));
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_->framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void Renderer::drawWhole(const Engine& engine, const Letterbox& box, const Vec4& bg, int width, int height,
                         GLuint into) {
  const ReferenceRect screen{0.0f, 0.0f, Letterbox::kReferenceWidth, Letterbox::kReferenceHeight};
  const bool layered = !copies_.empty();
  if (layered) updateLayer(box, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, into);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  // Depth with stencil: a depth alone is cleared pixel by pixel around the stencil bits.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glViewport(box.x(), box.y(), box.width(), box.height());
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x(), box.y(), box.width(), box.height());
  glClearColor(bg.x, bg.y, bg.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  draw(engine, box, screen, layered);
  if (!layered) return;
  // Copies between framebuffers of one format, which the software renderer does row by row
  // (the first one finishes what was drawn before).
  glBindFramebuffer(GL_READ_FRAMEBUFFER, layer_->framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
  for (const ScissorBox& c : copies_)
    glBlitFramebuffer(c.x0, c.y0, c.x1, c.y1, c.x0, c.y0, c.x1, c.y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, into);
}

void Renderer::updateLayer(const Letterbox& box, int width, int height) {
  // The overlay alone. Where an opaque inside is sure to paint, the pixels depend on nothing
  // before it, so they are the frame's whatever the layer held, and need no clearing.
  ScissorBox redraw = around(box, layerStale_);
  if (!layer_ || layer_->width() != width || layer_->height() != height) {
    layer_.reset();
    layer_ = std::make_unique<OffscreenTarget>(width, height);
    layerDrawn_ = false;
  }
  if (!layerDrawn_) redraw = {box.x(), box.y(), box.x() + box.width(), box.y() + box.height()};
  else if (layerStale_.empty()) return;
  layerDrawn_ = true;
  layerStale_ = {0.0f, 0.0f, 0.0f, 0.0f};
  if (redraw.empty()) return;
  layer_->bind();
  glViewport(box.x(), box.y(), box.width(), box.height());
  overlay_.draw(box, std::span(&redraw, 1));
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::draw(const Engine& engine, const Letterbox& box, const ReferenceRect& clip, bool layered) {
  const ScissorBox c = pixelsOf(box, clip);
  const std::array<ScissorBox, 4> strips = stripsAround(c, hole_);
  // With the copies to come, the meshes need not draw under any of them either.
  sceneStrips_.clear();
  if (!layered || !outside(c, copies_, sceneStrips_, kMostSceneStrips)) sceneStrips_.assign(strips.begin(), strips.end());
  scene_.draw(box, clip, overlay_.opaque(), sceneStrips_);
  effects_.draw(engine, box.width(), box.height(), &strips);
  if (layered) {
    overlay_.draw(box, strips, copies_);  // the copies come after
  } else if (c.x0 <= box.x() && c.y0 <= box.y() && c.x1 >= box.x() + box.width() && c.y1 >= box.y() + box.height()) {
    overlay_.draw(box);
  } else {
    overlay_.draw(box, std::span(&c, 1));
  }
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace ts
