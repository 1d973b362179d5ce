// Small text keeps the shape of its letters at every window size: a few words drawn at the
// game's smaller type sizes match, pixel for pixel, the same words drawn three times as large
// and averaged down, so no stroke breaks up or thins away and no neighbour of a glyph in the
// atlas leaves a mark beside it. The window sizes put the reference pixels at different
// shares of a pixel and the atlas at different mipmap levels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/Harness.h"
#include "viewer/Image.h"
#include "viewer/Letterbox.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

namespace ts {
namespace {

constexpr int kFactor = 3;

std::string scene() {
  const char* words[] = {"not tonight", "green strip", "little man? Is he asleep?",
                         "q u n p h b l i j", "Reach the green strip", "Type and tap Send"};
  const int sizes[] = {30, 36, 40, 46};
  std::string objects;
  float y = 1800;
  for (int size : sizes)
    for (const char* w : words) {
      objects += R"(,{"name": "T)" + std::to_string(static_cast<int>(y)) +
                 R"(", "components": [{"type": "ScreenRect", "position": [540, )" +
                 std::to_string(y) + R"(], "size": [1000, 60]},
           {"type": "ScreenText", "text": ")" + w + R"(", "fontSize": )" +
                 std::to_string(size) + R"(, "color": [0, 0, 0, 1]}]})";
      y -= 70;
    }
  return R"({"assets": {"sprites": {"paper": {"color": [1, 1, 1, 1]}}},
    "objects": [{"name": "Canvas", "children": [
      {"name": "Paper", "components": [{"type": "ScreenRect", "position": [540, 960], "size": [1080, 1920]},
                                        {"type": "ScreenImage", "sprite": "paper"}]})" +
         objects + "]}]}";
}

// Ink (0 white .. 1 black) of the reference screen's pixels in a window of this size.
std::vector<float> ink(Renderer& renderer, const Engine& engine, int width, int height, int& w,
                       int& h) {
  OffscreenTarget target(width, height);
  target.bind();
  renderer.redrawAll();
  renderer.render(engine, width, height);
  Image image;
  target.read(image);
  OffscreenTarget::unbind();
  const Letterbox box(width, height);
  w = box.width();
  h = box.height();
  std::vector<float> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[static_cast<size_t>(y) * w + x] = 1.0f - image.pixel(box.x() + x, box.y() + y)[1] / 255.0f;
  return out;
}

TEST(SmallText, MatchesTheSameWordsDrawnLargeAndAveragedDown) {
  Window::Options o;
  o.visible = false;
  Window window(o);
  Renderer renderer;
  test::SceneHarness h({scene()});
  // Sizes whose letterbox at three times the size is exactly three times as large.
  for (auto [width, height] :
       std::vector<std::pair<int, int>>{{360, 800}, {1280, 720}, {540, 960}, {414, 896}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    int w = 0, hgt = 0, bw = 0, bh = 0;
    const std::vector<float> small = ink(renderer, h.engine(), width, height, w, hgt);
    const std::vector<float> big =
        ink(renderer, h.engine(), width * kFactor, height * kFactor, bw, bh);
    ASSERT_EQ(bw, w * kFactor);
    ASSERT_EQ(bh, hgt * kFactor);
    double inkSmall = 0, inkBig = 0;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) {
        float sum = 0;
        for (int j = 0; j < kFactor; ++j)
          for (int i = 0; i < kFactor; ++i)
            sum += big[static_cast<size_t>(y * kFactor + j) * bw + x * kFactor + i];
        const float want = sum / (kFactor * kFactor), got = small[static_cast<size_t>(y) * w + x];
        inkSmall += got;
        inkBig += want;
        // Edges smoothed a little differently differ by a third at most; a broken stroke or
        // a stray mark by most of a pixel.
        if (std::fabs(want - got) > 0.45f && wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    EXPECT_EQ(wrong, 0) << "pixels unlike the large drawing, the first at " << firstX << ", "
                        << firstY << " of the letterbox";
    EXPECT_NEAR(inkSmall / inkBig, 1.0, 0.1) << "strokes thinner or bolder than drawn large";
  }
}

}  // namespace
}  // namespace ts
