#pragma once
// Renderer: one frame of the game into the bound framebuffer: black bars outside the
// letterbox, the view camera's background inside it, the 3D scene, then the overlay.
// Needs a current OpenGL 3.3 core / ES 3.0 context for its whole life.
//
// A frame whose 3D picture is the last one's (same meshes in the same places, no effects)
// draws again only the box around what changed in the overlay, a typing dot or a fading
// bubble, into a frame the renderer keeps, and copies that to the bound framebuffer; the
// software renderer then shades only that box. Other frames are drawn whole.
//
// What the overlay paints over its largest opaque inside (a phone's screen with its chat)
// does not depend on the 3D picture behind it, so it is kept too, in a layer of its own
// redrawn only where the overlay changed: a frame drawn whole copies it in and draws the
// 3D scene, the effects and the rest of the overlay around it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/CoverStrips.h"
#include "viewer/EffectRenderer.h"
#include "viewer/Letterbox.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/OverlayRenderer.h"
#include "viewer/PaintedPixels.h"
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
  // The next frame is drawn whole, as when its 3D picture changes.
  void redrawAll() { redrawAll_ = true; }
  // The next frame is drawn from nothing, as the first one is: nothing kept is used.
  void forget() {
    redrawAll_ = true;
    layerDrawn_ = false;
  }

  const SceneRenderer& scene() const { return scene_; }
  const OverlayRenderer& overlay() const { return overlay_; }
  const EffectRenderer& effects() const { return effects_; }
  // The viewer's own text over the frame (pause screen, statistics).
  std::vector<OverlayRenderer::Label>& labels() { return overlay_.labels(); }

 private:
  // Layered, the layer's copies come after.
  void draw(const Engine& engine, const Letterbox& box, const ReferenceRect& clip, bool layered = false);
  void drawWhole(const Engine& engine, const Letterbox& box, const Vec4& bg, int width, int height, GLuint into);
  void updateLayer(const Letterbox& box, int width, int height);

  SceneRenderer scene_;
  EffectRenderer effects_;
  OverlayRenderer overlay_;
  std::unique_ptr<OffscreenTarget> frame_;
  bool kept_ = false;  // frame_ holds the last frame
  uint64_t picture_ = 0;  // its 3D picture's signature
  bool effectsBefore_ = false;
  bool redrawAll_ = true;
  std::unique_ptr<OffscreenTarget> layer_;  // the overlay alone, over the background
  bool layerDrawn_ = false;
  ReferenceRect layerStale_{0.0f, 0.0f, 0.0f, 0.0f};  // where the overlay changed since
  PaintedPixels painted_;
  std::vector<ScissorBox> copies_;  // of this frame, from the layer
  std::vector<ScissorBox> sceneStrips_;
  ScissorBox hole_{0, 0, 0, 0};  // the largest box of what the opaque insides paint
};

}  // namespace ts
