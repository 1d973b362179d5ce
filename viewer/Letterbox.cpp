/*
 * Fits the reference screen into a surface once, at construction, and maps surface points back
 * onto it.
 */
#include "viewer/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace ts {

Letterbox::Letterbox(int width, int height) : surfaceHeight_(std::max(height, 1)) {
  width = std::max(width, 1);
  height = surfaceHeight_;
  // The tighter side decides: 1920 x 1080 gives min(1.78, 0.5625), a viewport 608 wide (607.5
  // rounded) and x = 656.
  scale_ = std::min(width / kReferenceWidth, height / kReferenceHeight);
  width_ = std::max(1, static_cast<int>(std::lround(kReferenceWidth * scale_)));
  height_ = std::max(1, static_cast<int>(std::lround(kReferenceHeight * scale_)));
  x_ = (width - width_) / 2;
  y_ = (height - height_) / 2;
}

Vec2 Letterbox::toReference(double surfaceX, double surfaceY) const {
  double fromBottom = surfaceHeight_ - surfaceY;
  return Vec2(static_cast<float>((surfaceX - x_) * kReferenceWidth / width_),
              static_cast<float>((fromBottom - y_) * kReferenceHeight / height_));
}

}  // namespace ts
