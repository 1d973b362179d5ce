#include "viewer/Renderer.h"

#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {
const Vec4 kNoCamera{0.08f, 0.08f, 0.10f, 1.0f};
}

Renderer::Renderer(const std::string& fontPath) : overlay_(fontPath) {}

void Renderer::render(const Engine& engine, int width, int height) {
  Letterbox box(width, height);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glViewport(box.x(), box.y(), box.width(), box.height());
  glEnable(GL_SCISSOR_TEST);
  glScissor(box.x(), box.y(), box.width(), box.height());
  const Camera* camera = Camera::view(engine);
  const Vec4 bg = camera ? camera->background : kNoCamera;
  glClearColor(bg.x, bg.y, bg.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);

  overlay_.build(engine, box);
  overlay_.drawInteriors(box);
  scene_.draw(engine, box.width(), box.height());
  effects_.draw(engine, box.width(), box.height());
  overlay_.draw(box);
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace ts
