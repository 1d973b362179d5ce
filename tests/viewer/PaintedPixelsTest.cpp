// Which pixels opaque rectangles are sure to paint decides what a frame copies from the
// overlay's layer instead of drawing: a pixel too many shows a stale or wrong colour, so the
// boxes must hold exactly the pixels whose centres lie inside the rectangles' union (a centre
// on an edge two of them share included, one on the union's outline not), each once. And the
// boxes drawn around them must leave out nothing else.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "viewer/CoverStrips.h"
#include "viewer/PaintedPixels.h"

namespace ts {
namespace {

// The reference screen at one framebuffer pixel per reference pixel.
const Letterbox kScreen(1080, 1920);
constexpr int kW = 40, kH = 30;  // the part of it the cases use

// A centre is painted when the points just around it, on each side of any edge through it,
// lie inside some rectangle.
std::vector<char> expected(const std::vector<ReferenceRect>& rects) {
  std::vector<char> mask(kW * kH, 0);
  constexpr float e = 1.0f / 256.0f;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      bool all = true;
      for (float dx : {-e, e})
        for (float dy : {-e, e}) {
          const float px = x + 0.5f + dx, py = y + 0.5f + dy;
          bool in = false;
          for (const ReferenceRect& r : rects)
            in = in || (r.x0 < px && px < r.x1 && r.y0 < py && py < r.y1);
          all = all && in;
        }
      mask[y * kW + x] = all;
    }
  return mask;
}

::testing::AssertionResult paintsExactly(PaintedPixels& painted,
                                         const std::vector<ReferenceRect>& rects) {
  std::vector<char> got(kW * kH, 0);
  for (const ScissorBox& b : painted.of(kScreen, rects))
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x) {
        if (x < 0 || y < 0 || x >= kW || y >= kH)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " outside";
        if (got[y * kW + x]++)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " in two boxes";
      }
  const std::vector<char> want = expected(rects);
  for (int i = 0; i < kW * kH; ++i)
    if (got[i] != want[i])
      return ::testing::AssertionFailure()
             << "pixel " << i % kW << "," << i / kW << (want[i] ? " left out" : " taken");
  return ::testing::AssertionSuccess();
}

TEST(PaintedPixels, HoldsTheCentresInsideTheUnionOnce) {
  struct Case {
    std::string what;
    std::vector<ReferenceRect> rects;
  };
  const std::vector<Case> cases = {
      {"edges between pixels", {{2, 3, 10, 8}}},
      {"edges through centres: those rows and columns are not sure", {{2.5f, 3.5f, 10.5f, 8.5f}}},
      {"an edge a 512th inside a centre", {{2.5f + 1.0f / 512, 3, 10, 8}}},
      {"a shared edge through centres is", {{2, 3, 6.5f, 8}, {6.5f, 3, 12, 8}}},
      {"a shared edge with a step in it", {{2, 3, 6.5f, 8.5f}, {6.5f, 3, 12, 12}}},
      {"stacked, the row on their edge", {{2, 3, 12, 6.5f}, {2, 6.5f, 12, 10}}},
      {"stacked, one narrower", {{2, 3, 12, 6.5f}, {4.5f, 6.5f, 9, 10}}},
      {"edges a hair apart by one centre", {{2, 3, 12, 6.5f}, {2, 6.505f, 12, 10}}},
      {"a cross of three", {{4, 2.5f, 8, 12.5f}, {1.5f, 5, 4, 10}, {8, 5, 10.5f, 10}}},
      {"a rim's gap between two", {{2, 3, 6, 8}, {7, 3, 12, 8}}},
      {"thinner than a pixel", {{2.2f, 3, 2.8f, 8}}},
      {"none", {}},
  };
  PaintedPixels painted;
  for (const Case& c : cases) EXPECT_TRUE(paintsExactly(painted, c.rects)) << c.what;
}

// Rectangles cut from one another as the overlay's insides are, on a quarter-pixel grid so
// that edges often pass through centres.
std::vector<ReferenceRect> tiling(std::mt19937& rng) {
  std::vector<ReferenceRect> rects{{1, 1, kW - 1.0f, kH - 1.0f}};
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  auto quarter = [](float v) { return std::round(v * 4.0f) / 4.0f; };
  for (int cut = 0; cut < 6; ++cut) {
    std::vector<ReferenceRect> next;
    for (const ReferenceRect& r : rects) {
      if (unit(rng) < 0.2f) continue;  // a gap, as a rim leaves
      const bool across = unit(rng) < 0.5f;
      const float at =
          quarter(across ? r.x0 + (r.x1 - r.x0) * unit(rng) : r.y0 + (r.y1 - r.y0) * unit(rng));
      if (across && at > r.x0 && at < r.x1) {
        next.push_back({r.x0, r.y0, at, r.y1});
        next.push_back({at, r.y0, r.x1, r.y1});
      } else if (!across && at > r.y0 && at < r.y1) {
        next.push_back({r.x0, r.y0, r.x1, at});
        next.push_back({r.x0, at, r.x1, r.y1});
      } else {
        next.push_back(r);
      }
    }
    rects = next;
  }
  return rects;
}

TEST(PaintedPixels, MatchesTheCentresOfRandomTilings) {
  std::mt19937 rng(7);
  PaintedPixels painted;
  for (int run = 0; run < 300; ++run) {
    const std::vector<ReferenceRect> rects = tiling(rng);
    ASSERT_TRUE(paintsExactly(painted, rects)) << "run " << run;
    ASSERT_TRUE(paintsExactly(painted, rects)) << "run " << run << ", asked again";
  }
}

TEST(CoverStrips, OutsideLeavesExactlyThePixelsNoBoxHolds) {
  std::mt19937 rng(11);
  PaintedPixels painted;
  const ScissorBox all{0, 0, kW, kH};
  std::vector<ScissorBox> out;
  for (int run = 0; run < 300; ++run) {
    const std::vector<ScissorBox>& boxes = painted.of(kScreen, tiling(rng));
    out.clear();
    if (!outside(all, boxes, out, 1000)) continue;  // more rows than it takes
    std::vector<int> count(kW * kH, 0);
    for (const std::vector<ScissorBox>* list :
         {&boxes, const_cast<const std::vector<ScissorBox>*>(&out)})
      for (const ScissorBox& b : *list)
        for (int y = b.y0; y < b.y1; ++y)
          for (int x = b.x0; x < b.x1; ++x) ++count[y * kW + x];
    for (int i = 0; i < kW * kH; ++i)
      ASSERT_EQ(count[i], 1) << "run " << run << ", pixel " << i % kW << "," << i / kW;
  }
  out.clear();
  const std::vector<ReferenceRect> two{{2, 2, 4, 4}, {6, 6, 8, 8}};
  EXPECT_FALSE(outside(all, painted.of(kScreen, two), out, 2)) << "more boxes than allowed";
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace ts
