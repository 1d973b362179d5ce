// A renderer that draws again only what changed must show, frame after frame, what drawing
// each frame from nothing shows: through a chat's bubbles, typing dots and fades, a camera
// zoom, keys typed on the keyboard, the viewer's own labels coming and going — also while
// the 3D picture changes and the overlay's opaque parts come from its kept layer.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

class TwoRenderers {
 public:
  explicit TwoRenderers(int width = 540, int height = 960) : width_(width), height_(height), window_([] {
    Window::Options o;
    o.visible = false;
    return o;
  }()) {
    kept_ = std::make_unique<Renderer>();
    whole_ = std::make_unique<Renderer>();
    target_ = std::make_unique<OffscreenTarget>(width, height);
  }
  ~TwoRenderers() {
    target_.reset();
    kept_.reset();
    whole_.reset();
  }

  ::testing::AssertionResult same(const Engine& engine, int frame) {
    shoot(*kept_, engine, keptImage_);
    whole_->forget();
    shoot(*whole_, engine, wholeImage_);
    if (keptImage_.rgba == wholeImage_.rgba) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (keptImage_.rgba[i] == wholeImage_.rgba[i]) ++i;
    const size_t px = i / 4;
    return ::testing::AssertionFailure() << width_ << " x " << height_ << ", frame " << frame
                                         << " differs first at pixel (" << px % width_ << ", "
                                         << px / width_ << ")";
  }
  Renderer& kept() { return *kept_; }
  Renderer& whole() { return *whole_; }

 private:
  void shoot(Renderer& r, const Engine& engine, Image& out) {
    target_->bind();
    r.render(engine, width_, height_);
    target_->read(out);
    OffscreenTarget::unbind();
  }
  int width_, height_;
  Window window_;
  std::unique_ptr<Renderer> kept_, whole_;
  std::unique_ptr<OffscreenTarget> target_;
  Image keptImage_, wholeImage_;
};

std::unique_ptr<test::SceneHarness> level(int index) {
  test::HarnessOptions o;
  o.bootScene = index;
  return test::SceneHarness::gameBuild(std::move(o));
}

void press(test::SceneHarness& h, const std::string& path) {
  SceneObject* o = h.engine().scene().find(path);
  ASSERT_NE(o, nullptr) << path;
  o->getComponent<Button>()->press();
}

TEST(IncrementalFrames, MatchWholeFramesThroughAChat) {
  TwoRenderers r;
  auto h = level(1);
  h->runFor(2.0);
  for (int f = 0; f < 420; ++f) {
    if (f == 10) press(*h, "Canvas/Phone/Buttons1/Answer1");  // a bubble, dots, the camera's zoom
    if (f == 200 || f == 260) {  // the viewer's label on, then off
      for (Renderer* each : {&r.kept(), &r.whole()}) {
        each->labels().clear();
        if (f == 200) each->labels().push_back({"Paused", {540, 960}, {600, 200}, 80, {1, 1, 1, 1}, {0, 0, 0, 0.6f}});
      }
    }
    h->runFor(1.0 / 60);
    ASSERT_TRUE(r.same(h->engine(), f));
  }
}

// Also in windows of other shapes, with bars beside or above the game, and with the 3D
// picture changing every frame or every third (a frame drawn whole takes the overlay's
// opaque parts from the layer, which the kept frames in between leave behind).
struct Typing {
  int width, height;
  int wholeEvery;  // frames; 0 for none
};

void PrintTo(const Typing& t, std::ostream* os) {
  *os << "(" << t.width << ", " << t.height << ")";
  if (t.wholeEvery > 0) *os << " whole every " << t.wholeEvery;
}

class IncrementalTyping : public ::testing::TestWithParam<Typing> {};

TEST_P(IncrementalTyping, MatchesWholeFrames) {
  TwoRenderers r(GetParam().width, GetParam().height);
  auto h = level(5);
  h->runFor(10.0);
  const std::string typed = "not tonight";
  for (int f = 0; f < 300; ++f) {
    if (f % 12 == 0 && f / 12 < static_cast<int>(typed.size())) {
      const char c = typed[f / 12];
      std::string key = c == ' ' ? "Row4/Space" : "";
      for (const char* row : {"Row1/", "Row2/", "Row3/"})
        if (key.empty() && h->engine().scene().find(std::string("Canvas/Phone/Keyboard/") + row +
                                                     static_cast<char>(std::toupper(c))))
          key = std::string(row) + static_cast<char>(std::toupper(c));
      press(*h, "Canvas/Phone/Keyboard/" + key);
    }
    h->runFor(1.0 / 60);
    if (GetParam().wholeEvery > 0 && f % GetParam().wholeEvery == 0) r.kept().redrawAll();
    ASSERT_TRUE(r.same(h->engine(), f));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, IncrementalTyping,
                         ::testing::Values(Typing{540, 960, 0}, Typing{720, 1000, 0}, Typing{360, 900, 0},
                                           Typing{540, 960, 1}, Typing{720, 1000, 3}, Typing{360, 900, 3}));

}  // namespace
}  // namespace ts
