#pragma once
// Renderer: one frame of the game into the bound framebuffer: black bars outside the
// letterbox, the view camera's background inside it, the 3D scene, then the overlay.
// Needs a current OpenGL 3.3 core / ES 3.0 context for its whole life.
//
// A frame whose 3D picture is the last one's (same meshes in the same places, no effects)
// draws again only the box around what changed in the overlay, a typing dot or a fading
// bubble, into a frame the renderer keeps, and copies that to the bound framebuffer; the
// software renderer then shades only that box. Other frames are drawn whole.
#include <cstdint>
#include <memory>
#include <string>

#include "viewer/EffectRenderer.h"
#include "viewer/Letterbox.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/OverlayRenderer.h"
#include "viewer/SceneRenderer.h"

namespace ts {

class Engine;

class Renderer {
 public:
  // Debian's fonts-dejavu-core.
  static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

  explicit Renderer(const std::string& fontPath = kDefaultFont);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Into a framebuffer of this many pixels.
  void render(const Engine& engine, int width, int height);
  // The next frame is drawn whole.
  void redrawAll() { redrawAll_ = true; }

  const SceneRenderer& scene() const { return scene_; }
  const OverlayRenderer& overlay() const { return overlay_; }
  const EffectRenderer& effects() const { return effects_; }
  // The viewer's own text over the frame (pause screen, statistics).
  std::vector<OverlayRenderer::Label>& labels() { return overlay_.labels(); }

 private:
  void draw(const Engine& engine, const Letterbox& box, const ReferenceRect& clip);
  void drawWhole(const Engine& engine, const Letterbox& box, const Vec4& bg, int width, int height);

  SceneRenderer scene_;
  EffectRenderer effects_;
  OverlayRenderer overlay_;
  std::unique_ptr<OffscreenTarget> frame_;
  bool kept_ = false;  // frame_ holds the last frame
  uint64_t picture_ = 0;  // its 3D picture's signature
  bool effectsBefore_ = false;
  bool redrawAll_ = true;
};

}  // namespace ts
