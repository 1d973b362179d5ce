#pragma once
// PaintedPixels: which framebuffer pixels a set of disjoint opaque rectangles, each drawn as
// one quad, is sure to paint. A pixel is when its centre lies inside their union by more
// than the rasteriser's snapping of corners (1/256 of a pixel): a centre on an edge two of
// them share goes to one of the two, while one on the union's outline may go to none. The
// answer is a few boxes that do not overlap, kept until the rectangles or the letterbox
// change.
#include <span>
#include <vector>

#include "viewer/CoverStrips.h"
#include "viewer/Letterbox.h"
#include "viewer/ReferenceRect.h"

namespace ts {

class PaintedPixels {
 public:
  PaintedPixels();
  // Boxes of fewer than `smallest` pixels are left out.
  const std::vector<ScissorBox>& of(const Letterbox& box, std::span<const ReferenceRect> rects,
                                    int smallest = 0);

 private:
  struct Span {
    float x0, x1;
  };
  void slab(float y0, float y1, std::vector<Span>& out) const;  // the union's spans across it
  void emit(int row0, int row1, const std::vector<Span>& spans);

  std::vector<ReferenceRect> rects_;  // in framebuffer pixels
  std::vector<ReferenceRect> last_;  // as asked for last
  float lastScale_ = 0.0f;
  int lastX_ = 0, lastY_ = 0, lastSmallest_ = -1;
  std::vector<float> edges_;
  std::vector<Span> below_, above_, both_;
  std::vector<Span> slabSpans_;  // the spans of each slab between two edges, one after the other
  std::vector<size_t> slabStart_;
  std::vector<ScissorBox> boxes_;
};

}  // namespace ts
