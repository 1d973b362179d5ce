#pragma once
// Renderer: one frame of the game into the bound framebuffer: black bars outside the
// letterbox, the view camera's background inside it, the 3D scene, then the overlay.
// Needs a current OpenGL 3.3 core / ES 3.0 context for its whole life.
#include <string>

#include "viewer/EffectRenderer.h"
#include "viewer/Letterbox.h"
#include "viewer/OverlayRenderer.h"
#include "viewer/SceneRenderer.h"

namespace ts {

class Engine;

class Renderer {
 public:
  // Debian's fonts-dejavu-core.
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  explicit Renderer(const std::string& fontPath = kDefaultFont);

  // Into a framebuffer of this many pixels.
  void render(const Engine& engine, int width, int height);

  const SceneRenderer& scene() const { return scene_; }
  const OverlayRenderer& overlay() const { return overlay_; }
  const EffectRenderer& effects() const { return effects_; }
  // The viewer's own text over the frame (pause screen, statistics).
  std::vector<OverlayRenderer::Label>& labels() { return overlay_.labels(); }

 private:
  SceneRenderer scene_;
  EffectRenderer effects_;
  OverlayRenderer overlay_;
};

}  // namespace ts
