#pragma once
// Letterbox: where the 9:16 reference screen (1080 x 1920 pixels) sits in a window of any
// shape: the largest centred rectangle of that shape, with bars on the other sides.
#include "engine/core/Math.h"

namespace ts {

class Letterbox {
 public:
  static constexpr float kReferenceWidth = 1080.0f;
  static constexpr float kReferenceHeight = 1920.0f;

  // For a surface of this many pixels (framebuffer pixels or window coordinates).
  Letterbox(int width, int height);

  // The viewport, origin bottom-left as OpenGL counts it.
  int x() const { return x_; }
  int y() const { return y_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Surface pixels per reference pixel.
  float scale() const { return scale_; }

  // A point given in surface coordinates with the origin at the top-left and y down (as
  // windows report the cursor) on the reference screen (origin bottom-left, y up). Points
  // on the bars fall outside 0..1080 x 0..1920.
  Vec2 toReference(double surfaceX, double surfaceY) const;

 private:
  int surfaceHeight_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float scale_ = 1.0f;
};

}  // namespace ts
