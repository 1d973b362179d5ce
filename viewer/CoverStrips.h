#pragma once
// What of a part of the screen is left to draw around an opaque rectangle the overlay paints
// over it later: up to four scissor boxes, in framebuffer pixels, below, above, left and
// right of the pixels whose centres lie inside the rectangle.
#include <algorithm>
#include <array>
#include <cmath>

#include "viewer/Letterbox.h"
#include "viewer/ReferenceRect.h"

namespace ts {

struct ScissorBox {
  int x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// `clip` lies on whole framebuffer pixels.
inline ScissorBox pixelsOf(const Letterbox& box, const ReferenceRect& clip) {
  const float s = box.scale();
  return {static_cast<int>(std::lround(box.x() + clip.x0 * s)), static_cast<int>(std::lround(box.y() + clip.y0 * s)),
          static_cast<int>(std::lround(box.x() + clip.x1 * s)), static_cast<int>(std::lround(box.y() + clip.y1 * s))};
}

inline std::array<ScissorBox, 4> stripsAround(const Letterbox& box, const ReferenceRect& clip,
                                              const ReferenceRect& cover) {
  const ScissorBox c = pixelsOf(box, clip);
  const float s = box.scale();
  auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f + 1e-3f)); };
  auto end = [](float edge) { return static_cast<int>(std::floor(edge - 0.5f - 1e-3f)) + 1; };
  const int kx0 = std::max(c.x0, first(box.x() + cover.x0 * s)), kx1 = std::min(c.x1, end(box.x() + cover.x1 * s));
  const int ky0 = std::max(c.y0, first(box.y() + cover.y0 * s)), ky1 = std::min(c.y1, end(box.y() + cover.y1 * s));
  if (kx0 >= kx1 || ky0 >= ky1) return {c, ScissorBox{0, 0, 0, 0}, ScissorBox{0, 0, 0, 0}, ScissorBox{0, 0, 0, 0}};
  return {ScissorBox{c.x0, c.y0, c.x1, ky0}, ScissorBox{c.x0, ky1, c.x1, c.y1}, ScissorBox{c.x0, ky0, kx0, ky1},
          ScissorBox{kx1, ky0, c.x1, ky1}};
}

}  // namespace ts
