#pragma once
// A rectangle of the 1080 x 1920 reference screen, origin bottom-left; empty when x0 >= x1.

namespace ts {

struct ReferenceRect {
  float x0, y0, x1, y1;
  bool empty() const { return !(x0 < x1 && y0 < y1); }
};

}  // namespace ts
