// Particle bursts and trails in the window: a burst shows its colour while it plays and not
// once stopped or faded, a mesh in front hides it, and a trail draws a ribbon along its path
// that is gone when the component is disabled.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ts
