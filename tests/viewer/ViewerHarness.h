#pragma once
// Rendering for tests: a hidden window and a 540 x 960 target off screen (half the
// reference screen), and questions about the pixels of a frame in reference coordinates.
// Needs a display: scripts/test runs the tests under Xvfb when there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/data/Assets.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

namespace ts::test {

class Offscreen {
 public:
  static constexpr int kWidth = 540, kHeight = 960;
  static constexpr float kScale = kWidth / 1080.0f;

  Offscreen() {
    Window::Options o;
    o.visible = false;
    window_ = std::make_unique<Window>(o);
    renderer_ = std::make_unique<Renderer>();
    target_ = std::make_unique<OffscreenTarget>(kWidth, kHeight);
  }
  ~Offscreen() {
    target_.reset();
    renderer_.reset();
  }

  const Image& shoot(const Engine& engine) {
    target_->bind();
    renderer_->render(engine, kWidth, kHeight);
    target_->read(image_);
    OffscreenTarget::unbind();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return image_;
  }
  const Image& image() const { return image_; }
  Renderer& renderer() { return *renderer_; }

  // The pixel under a point of the reference screen.
  std::array<uint8_t, 4> at(Vec2 reference) const {
    return image_.pixel(static_cast<int>(reference.x * kScale),
                        static_cast<int>(reference.y * kScale));
  }
  // Pixels inside a rectangle of the reference screen (centre, size) for which `pred(rgba)`
  // holds.
  template <class Pred>
  int count(const ScreenRect& r, Pred pred) const {
    return count(Vec2(r.position), r.size, pred);
  }
  template <class Pred>
  int count(Vec2 centre, Vec2 size, Pred pred) const {
    int n = 0;
    const int x0 = std::max(0, static_cast<int>((centre.x - size.x / 2) * kScale));
    const int x1 = std::min(kWidth, static_cast<int>((centre.x + size.x / 2) * kScale));
    const int y0 = std::max(0, static_cast<int>((centre.y - size.y / 2) * kScale));
    const int y1 = std::min(kHeight, static_cast<int>((centre.y + size.y / 2) * kScale));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (pred(image_.pixel(x, y))) ++n;
    return n;
  }

 private:
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<OffscreenTarget> target_;
  Image image_;
};

// Within `tolerance` (0..255) of a colour on every channel but alpha.
inline bool near(std::array<uint8_t, 4> px, Vec4 colour, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(px[i] - static_cast<int>(std::lround(colour[i] * 255))) > tolerance) return false;
  return true;
}

inline ::testing::AssertionResult looksLike(std::array<uint8_t, 4> px, Vec4 colour,
                                            int tolerance = 3) {
  if (near(px, colour, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "pixel (" << int(px[0]) << ", " << int(px[1]) << ", " << int(px[2]) << ") is not ("
         << std::lround(colour[0] * 255) << ", " << std::lround(colour[1] * 255) << ", "
         << std::lround(colour[2] * 255) << ")";
}

}  // namespace ts::test
