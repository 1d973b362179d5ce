#include "viewer/PaintedPixels.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {
// Beyond the rasteriser's snapping (half of 1/256 of a pixel), and below any gap that
// matters between two edges.
constexpr float kSure = 1.0f / 64.0f;
}  // namespace

PaintedPixels::PaintedPixels() {
  rects_.reserve(256);
  last_.reserve(256);
  edges_.reserve(512);
  below_.reserve(256);
  above_.reserve(256);
  both_.reserve(256);
  slabSpans_.reserve(1024);
  slabStart_.reserve(512);
  boxes_.reserve(256);
}

void PaintedPixels::slab(float y0, float y1, std::vector<Span>& out) const {
  out.clear();
  for (const ReferenceRect& r : rects_)
    if (r.y0 <= y0 && r.y1 >= y1) out.push_back({r.x0, r.x1});
  std::sort(out.begin(), out.end(), [](const Span& a, const Span& b) { return a.x0 < b.x0; });
  // Touching spans join: a centre on the edge between them goes to one of the two.
  size_t n = 0;
  for (const Span& s : out) {
    if (n > 0 && s.x0 <= out[n - 1].x1)
      out[n - 1].x1 = std::max(out[n - 1].x1, s.x1);
    else
      out[n++] = s;
  }
  out.resize(n);
}

void PaintedPixels::emit(int row0, int row1, const std::vector<Span>& spans) {
  if (row0 >= row1) return;
  for (const Span& s : spans) {
    const int x0 = static_cast<int>(std::ceil(s.x0 - 0.5f + kSure));
    const int x1 = static_cast<int>(std::floor(s.x1 - 0.5f - kSure)) + 1;
    if (x0 >= x1) continue;
    // Onto a box just below of the same width.
    auto same = std::find_if(boxes_.begin(), boxes_.end(), [&](const ScissorBox& b) {
      return b.x0 == x0 && b.x1 == x1 && b.y1 == row0;
    });
    if (same != boxes_.end())
      same->y1 = row1;
    else
      boxes_.push_back({x0, row0, x1, row1});
  }
}

const std::vector<ScissorBox>& PaintedPixels::of(const Letterbox& box,
                                                 std::span<const ReferenceRect> rects,
                                                 int smallest) {
  const bool asBefore =
      box.scale() == lastScale_ && box.x() == lastX_ && box.y() == lastY_ &&
      smallest == lastSmallest_ && rects.size() == last_.size() &&
      std::equal(rects.begin(), rects.end(), last_.begin(),
                 [](const ReferenceRect& a, const ReferenceRect& b) {
                   return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
                 });
  if (asBefore) return boxes_;
  last_.assign(rects.begin(), rects.end());
  lastScale_ = box.scale();
  lastX_ = box.x();
  lastY_ = box.y();
  lastSmallest_ = smallest;
  boxes_.clear();
  rects_.clear();
  edges_.clear();
  const float s = box.scale();
  for (const ReferenceRect& r : rects) {
    if (r.empty()) continue;
    rects_.push_back(
        {box.x() + r.x0 * s, box.y() + r.y0 * s, box.x() + r.x1 * s, box.y() + r.y1 * s});
    edges_.push_back(rects_.back().y0);
    edges_.push_back(rects_.back().y1);
  }
  std::sort(edges_.begin(), edges_.end());
  edges_.erase(std::unique(edges_.begin(), edges_.end()), edges_.end());
  // Between two neighbouring edges the union's spans stay the same. A row is painted where
  // the spans just below and just above its centre both reach (a centre on an edge two
  // rectangles share goes to one of them).
  slabSpans_.clear();
  slabStart_.clear();
  for (size_t j = 0; j + 1 < edges_.size(); ++j) {
    slabStart_.push_back(slabSpans_.size());
    slab(edges_[j], edges_[j + 1], below_);
    slabSpans_.insert(slabSpans_.end(), below_.begin(), below_.end());
  }
  slabStart_.push_back(slabSpans_.size());
  if (edges_.size() < 2) return boxes_;
  auto slabAt = [&](float y, size_t from) {  // the slab holding y, from slab `from` on
    while (from + 2 < edges_.size() && edges_[from + 1] <= y) ++from;
    return from;
  };
  size_t ja = 0, jb = 0, runA = 0, runB = 0;
  int runStart = 0;
  bool inRun = false;
  auto flush = [&](int end) {
    if (!inRun) return;
    // The spans every slab from runA to runB has.
    above_.assign(slabSpans_.begin() + static_cast<std::ptrdiff_t>(slabStart_[runA]),
                  slabSpans_.begin() + static_cast<std::ptrdiff_t>(slabStart_[runA + 1]));
    for (size_t j = runA + 1; j <= runB; ++j) {
      both_.clear();
      const size_t b0 = slabStart_[j], b1 = slabStart_[j + 1];
      for (size_t a = 0, b = b0; a < above_.size() && b < b1;) {
        const float x0 = std::max(above_[a].x0, slabSpans_[b].x0),
                    x1 = std::min(above_[a].x1, slabSpans_[b].x1);
        if (x0 < x1) both_.push_back({x0, x1});
        if (above_[a].x1 < slabSpans_[b].x1)
          ++a;
        else
          ++b;
      }
      std::swap(above_, both_);
    }
    emit(runStart, end, above_);
    inRun = false;
  };
  const int firstRow = static_cast<int>(std::floor(edges_.front())),
            lastRow = static_cast<int>(std::ceil(edges_.back()));
  for (int row = firstRow; row <= lastRow; ++row) {
    const float lo = row + 0.5f - kSure, hi = row + 0.5f + kSure;
    if (lo <= edges_.front() || hi >= edges_.back()) {
      flush(row);
      continue;
    }
    ja = slabAt(lo, ja);
    jb = slabAt(hi, std::max(ja, jb));
    if (inRun && (ja != runA || jb != runB)) flush(row);
    if (!inRun) {
      inRun = true;
      runStart = row;
      runA = ja;
      runB = jb;
    }
  }
  flush(lastRow + 1);
  std::erase_if(boxes_,
                [&](const ScissorBox& b) { return (b.x1 - b.x0) * (b.y1 - b.y0) < smallest; });
  return boxes_;
}

}  // namespace ts
