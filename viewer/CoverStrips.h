#pragma once
// Boxes of framebuffer pixels for drawing around what the overlay paints over later: the
// strips around one box, the pixels outside several, the pixels a quad may reach.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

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

// The reverse, for a box on whole pixels.
inline ReferenceRect referenceOf(const Letterbox& box, const ScissorBox& b) {
  const float s = box.scale();
  return {(b.x0 - box.x()) / s, (b.y0 - box.y()) / s, (b.x1 - box.x()) / s, (b.y1 - box.y()) / s};
}

inline ScissorBox intersection(const ScissorBox& a, const ScissorBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Of the pixels `c`, those outside `hole`: up to four boxes, below, above, left and right.
inline std::array<ScissorBox, 4> stripsAround(const ScissorBox& c, const ScissorBox& hole) {
  const ScissorBox k = intersection(c, hole);
  const int kx0 = k.x0, kx1 = k.x1, ky0 = k.y0, ky1 = k.y1;
  if (k.empty()) return {c, ScissorBox{0, 0, 0, 0}, ScissorBox{0, 0, 0, 0}, ScissorBox{0, 0, 0, 0}};
  return {ScissorBox{c.x0, c.y0, c.x1, ky0}, ScissorBox{c.x0, ky1, c.x1, c.y1}, ScissorBox{c.x0, ky0, kx0, ky1},
          ScissorBox{kx1, ky0, c.x1, ky1}};
}

// Of the pixels `c`, those outside boxes that do not overlap, as boxes in rows of equal
// spans, appended to `out`; false (and `out` as it was) when that takes more than `most`.
inline bool outside(const ScissorBox& c, std::span<const ScissorBox> boxes, std::vector<ScissorBox>& out,
                    size_t most) {
  const size_t start = out.size();
  auto fail = [&] {
    out.resize(start);
    return false;
  };
  // Rows change where a box begins or ends; at most 2 a box, and boxes are few.
  int edges[66];
  size_t n = 0;
  edges[n++] = c.y0;
  edges[n++] = c.y1;
  for (const ScissorBox& b : boxes) {
    if (intersection(b, c).empty()) continue;
    if (n + 2 > std::size(edges)) return fail();
    edges[n++] = std::clamp(b.y0, c.y0, c.y1);
    edges[n++] = std::clamp(b.y1, c.y0, c.y1);
  }
  std::sort(edges, edges + n);
  n = static_cast<size_t>(std::unique(edges, edges + n) - edges);
  for (size_t j = 0; j + 1 < n; ++j) {
    const int y0 = edges[j], y1 = edges[j + 1];
    int x = c.x0;
    for (;;) {  // the next box across this row at or after x
      const ScissorBox* next = nullptr;
      for (const ScissorBox& b : boxes)
        if (b.y0 <= y0 && b.y1 >= y1 && b.x1 > x && b.x0 < c.x1 && (!next || b.x0 < next->x0)) next = &b;
      const int gapEnd = next ? std::max(x, next->x0) : c.x1;
      if (gapEnd > x) {
        auto above = std::find_if(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), [&](const ScissorBox& o) {
          return o.x0 == x && o.x1 == gapEnd && o.y1 == y0;
        });
        if (above != out.end()) above->y1 = y1;
        else if (out.size() - start == most) return fail();
        else out.push_back({x, y0, gapEnd, y1});
      }
      if (!next) break;
      x = next->x1;
    }
  }
  return true;
}

// The pixels a rectangle's quad may paint: centres inside it or on its edges, give or take
// the rasteriser's snapping of corners to 1/256 of a pixel.
inline ScissorBox touchedPixels(const Letterbox& box, const ReferenceRect& r) {
  const float s = box.scale();
  constexpr float e = 1.0f / 64.0f;
  return {static_cast<int>(std::ceil(box.x() + r.x0 * s - 0.5f - e)), static_cast<int>(std::ceil(box.y() + r.y0 * s - 0.5f - e)),
          static_cast<int>(std::floor(box.x() + r.x1 * s - 0.5f + e)) + 1,
          static_cast<int>(std::floor(box.y() + r.y1 * s - 0.5f + e)) + 1};
}

// Whether boxes that do not overlap cover all of `b`.
inline bool coveredBy(std::span<const ScissorBox> boxes, const ScissorBox& b) {
  long long area = 0;
  for (const ScissorBox& o : boxes) {
    const int w = std::min(b.x1, o.x1) - std::max(b.x0, o.x0), h = std::min(b.y1, o.y1) - std::max(b.y0, o.y0);
    if (w > 0 && h > 0) area += static_cast<long long>(w) * h;
  }
  return area >= static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
}

}  // namespace ts
