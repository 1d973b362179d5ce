#include "viewer/Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {
const Vec4 kNoCamera{0.08f, 0.08f, 0.10f, 1.0f};
}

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
  if (changing) {
    kept_ = false;
    drawWhole(engine, box, bg, width, height);
    return;
  }
  if (!frame_ || frame_->width() != width || frame_->height() != height) {
    frame_.reset();
    frame_ = std::make_unique<OffscreenTarget>(width, height);
    kept_ = false;
  }
  frame_->bind();
  if (!kept_) {
    drawWhole(engine, box, bg, width, height);
    kept_ = true;
  } else if (!overlay_.damage().empty()) {
    // In whole framebuffer pixels around the damage (one more for the antialiased rims).
    const ReferenceRect& d = overlay_.damage();
    const float s = box.scale();
    const int x0 = std::max(box.x(), static_cast<int>(std::floor(box.x() + d.x0 * s)) - 1);
    const int y0 = std::max(box.y(), static_cast<int>(std::floor(box.y() + d.y0 * s)) - 1);
    const int x1 = std::min(box.x() + box.width(), static_cast<int>(std::ceil(box.x() + d.x1 * s)) + 1);
    const int y1 = std::min(box.y() + box.height(), static_cast<int>(std::ceil(box.y() + d.y1 * s)) + 1);
    if (x0 < x1 && y0 < y1) {
      glViewport(box.x(), box.y(), box.width(), box.height());
      glEnable(GL_SCISSOR_TEST);
      glScissor(x0, y0, x1 - x0, y1 - y0);
      glClearColor(bg.x, bg.y, bg.z, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      draw(engine, box, {(x0 - box.x()) / s, (y0 - box.y()) / s, (x1 - box.x()) / s, (y1 - box.y()) / s});
    }
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frame_->framebuffer());
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void Renderer::drawWhole(const Engine& engine, const Letterbox& box, const Vec4& bg, int width, int height) {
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
  draw(engine, box, {0.0f, 0.0f, Letterbox::kReferenceWidth, Letterbox::kReferenceHeight});
}

void Renderer::draw(const Engine& engine, const Letterbox& box, const ReferenceRect& clip) {
  scene_.draw(box, clip, overlay_.opaque(), overlay_.cover());
  const std::array<ScissorBox, 4> strips = stripsAround(box, clip, overlay_.cover());
  effects_.draw(engine, box.width(), box.height(), &strips);
  overlay_.draw(box, clip);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace ts
