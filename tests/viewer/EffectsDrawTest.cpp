// Particle bursts and trails in the window: a burst shows its colour while it plays and not
// once stopped or faded, a mesh in front hides it, a particle's disc has its colour, softness
// and fade, a trail draws a ribbon along its path that is gone when the component is
// disabled, and effects drawn around the overlay's opaque panels are the same beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "engine/render/Trail.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

// A dark background; a green burst at the centre, a red trail in the upper half, and a grey
// wall that can be moved in front of the burst.
const char* kScene = R"({"assets": {"materials": {"grey": {"color": [0.5, 0.5, 0.5, 1]}}},
  "objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
    {"name": "Burst", "components": [{"type": "Particles", "count": 200, "speed": 1.5, "gravity": 0, "size": 0.4,
      "lifetime": 2, "color": [0, 1, 0, 1]}]},
    {"name": "Blade", "position": [-3, 3, 0], "components": [{"type": "Trail", "time": 5, "width": 0.6,
      "color": [1, 0, 0, 1]}]},
    {"name": "Wall", "position": [0, 0, -50], "components": [{"type": "MeshRenderer", "mesh": "cube",
      "materials": ["grey"]}], "scale": [6, 6, 0.1]}]})";

bool green(std::array<uint8_t, 4> p) { return p[1] > 60 && p[0] < 40 && p[2] < 40; }
bool red(std::array<uint8_t, 4> p) { return p[0] > 60 && p[1] < 40 && p[2] < 40; }

TEST(EffectsDraw, ABurstShowsWhilePlayingBehindWhatIsInFrontOfIt) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  h.frames(1);
  const Vec2 centre(540, 960), area(900, 900);
  screen.shoot(h.engine());
  EXPECT_EQ(screen.count(centre, area, green), 0);  // not played yet
  h.component<Particles>("Burst").play();
  h.runFor(0.5);
  screen.shoot(h.engine());
  const int shown = screen.count(centre, area, green);
  EXPECT_GT(shown, 2000);
  EXPECT_EQ(screen.renderer().effects().particlesDrawn(), 200u);
  h.object("Wall").setPosition({0, 0, -3});  // between the camera and the burst
  screen.shoot(h.engine());
  EXPECT_LT(screen.count(centre, area, green), shown / 10);
  h.object("Wall").setPosition({0, 0, -50});
  h.component<Particles>("Burst").stop();
  screen.shoot(h.engine());
  EXPECT_EQ(screen.count(centre, area, green), 0);
  h.component<Particles>("Burst").play();
  h.runFor(2.1);  // faded after its lifetime
  screen.shoot(h.engine());
  EXPECT_EQ(screen.count(centre, area, green), 0);
}

TEST(EffectsDraw, ATrailDrawsARibbonAlongItsPathUntilDisabled) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  for (int i = 0; i <= 30; ++i) {
    h.object("Blade").setPosition({-3.0f + 0.2f * i, 3, 0});
    h.frames(1);
  }
  screen.shoot(h.engine());
  // The ribbon runs along y 3 from x -3 to 3: on screen from the left to the right third.
  const Camera& cam = h.component<Camera>("Camera");
  const Vec3 left = cam.worldToScreenPoint({-2, 3, 0}), right = cam.worldToScreenPoint({2, 3, 0});
  EXPECT_GT(screen.count(Vec2(left.x, left.y), Vec2(60, 120), red), 100);
  EXPECT_GT(screen.count(Vec2(right.x, right.y), Vec2(60, 120), red), 100);
  EXPECT_EQ(screen.count(Vec2(540, 600), Vec2(600, 400), red), 0);  // nothing far below it
  h.component<Trail>("Blade").setEnabled(false);
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_EQ(screen.count(Vec2(540, 1400), Vec2(1000, 600), red), 0);
}

// One still particle, large, in a colour bright enough that the shader's brightening at the
// centre would pass 1 unclamped.
const char* kSpark = R"({"objects": [
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
    {"name": "Spark", "components": [{"type": "Particles", "count": 1, "speed": 0, "gravity": 0, "size": 3,
      "lifetime": 2, "color": [1, 0.6, 0.2, 0.8]}]}]})";

TEST(EffectsDraw, AParticlesDiscHasItsColourSoftnessAndFade) {
  test::Offscreen screen;
  test::SceneHarness h({kSpark});
  auto& spark = h.component<Particles>("Spark");
  spark.play();
  h.runFor(1.0);
  screen.shoot(h.engine());
  // Where the shader puts the disc: at the centre of the screen, its size from the particle's
  // own share and the burst's age; on black, a pixel is the premultiplied colour.
  const float life = spark.age() / spark.lifetime;
  const float alpha = spark.color.w * (1.0f - life);
  const float size = spark.size * (0.6f + 0.8f * particleRandom(spark.seed(), 0, 7)) * (1.0f - 0.5f * life);
  const float radius = 0.5f * size * (0.5f * test::Offscreen::kHeight / std::tan(glm::radians(30.0f))) / 10.0f;
  ASSERT_GT(radius, 40.0f);
  const float cx = 0.5f * test::Offscreen::kWidth, cy = 0.5f * test::Offscreen::kHeight;
  for (const float along : {0.0f, 0.3f, 0.6f, 0.9f, 1.05f}) {
    const int px = static_cast<int>(cx + along * radius), py = static_cast<int>(cy);
    const float r = std::hypot(px + 0.5f - cx, py + 0.5f - cy) / radius;
    const float soft = std::max(1.0f - r * r, 0.0f), a = alpha * soft;
    const auto p = screen.image().pixel(px, py);
    for (int k = 0; k < 3; ++k) {
      const float want = 255.0f * a * std::min(spark.color[k] * (0.75f + 0.5f * soft), 1.0f);
      EXPECT_NEAR(p[static_cast<size_t>(k)], want, 2.0f) << "channel " << k << " at " << along << " of the radius";
    }
  }
}

// A burst and a trail across an opaque panel of the overlay: the strips drawn around the
// panel give the same pixels beside it as a frame without the panel.
TEST(EffectsDraw, EffectsBesideAnOpaquePanelAreAsWithoutIt) {
  const char* scene = R"({"assets": {"materials": {"grey": {"color": [0.5, 0.5, 0.5, 1]}},
      "sprites": {"panel": {"color": [0, 0, 1, 1]}}},
    "objects": [
      {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0, 0, 0, 1]}]},
      {"name": "Burst", "position": [0, -3, 0], "components": [{"type": "Particles", "count": 300, "speed": 6,
        "gravity": 2, "size": 0.5, "lifetime": 3, "color": [0, 1, 0, 0.7]}]},
      {"name": "Blade", "position": [-4, -1, 0], "components": [{"type": "Trail", "time": 5, "width": 0.6,
        "color": [1, 0, 0, 1]}]},
      {"name": "Wall", "position": [2, 0, 2], "components": [{"type": "MeshRenderer", "mesh": "cube",
        "materials": ["grey"]}], "scale": [2, 8, 0.1]},
      {"name": "Canvas", "children": [
        {"name": "Panel", "components": [{"type": "ScreenRect", "position": [500, 1000], "size": [400, 600]},
                                         {"type": "ScreenImage", "sprite": "panel"}]}]}]})";
  test::Offscreen screen;
  test::SceneHarness h({scene});
  h.component<Particles>("Burst").play();
  for (int i = 0; i <= 40; ++i) {
    h.object("Blade").setPosition({-4.0f + 0.2f * i, -1.0f + 0.1f * i, 0});
    h.frames(1);
  }
  const Image with = screen.shoot(h.engine());
  h.object("Canvas/Panel").setActive(false);
  const Image& without = screen.shoot(h.engine());
  // The panel's pixels, and one more around them.
  const int x0 = (500 - 200) / 2 - 1, x1 = (500 + 200) / 2 + 1, y0 = (1000 - 300) / 2 - 1, y1 = (1000 + 300) / 2 + 1;
  int beside = 0, differ = 0, green = 0;
  for (int y = 0; y < without.height; ++y) {
    for (int x = 0; x < without.width; ++x) {
      if (x >= x0 && x < x1 && y >= y0 && y < y1) continue;
      ++beside;
      if (with.pixel(x, y) != without.pixel(x, y)) ++differ;
      if (without.pixel(x, y)[1] > 40) ++green;
    }
  }
  EXPECT_EQ(differ, 0) << "of " << beside << " pixels beside the panel";
  EXPECT_GT(green, 5000);  // the burst reaches past the panel
  EXPECT_EQ(screen.renderer().effects().particlesDrawn(), 300u);
}

}  // namespace
}  // namespace ts
