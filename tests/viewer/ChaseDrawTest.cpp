// What the window shows of the chase's pieces: the view cone's run-time mesh, translucent
// over the floor and cut short by a wall; its debug rays only when asked for; the joystick's
// knob following the stick.
#include <gtest/gtest.h>

#include "engine/overlay/Joystick.h"
#include "engine/render/Camera.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

// Seen from straight above (screen up is +Z): a white floor, the cone at the origin looking
// along +Z, 60° wide and 4 long, a wall (no mesh, obstacle layer 8) across its middle ray at
// z = 3; the joystick at the bottom.
const char* kScene = R"({"assets": {"materials": {"floor": {"color": [1, 1, 1, 1]}, "cone": {"color": [1, 1, 0, 0.5]}}},
  "objects": [
    {"name": "Camera", "position": [0, 10, 1], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "MeshRenderer", "mesh": "plane", "materials": ["floor"]}]},
    {"name": "Cone", "components": [{"type": "MeshHolder"}, {"type": "MeshRenderer", "materials": ["cone"]},
      {"type": "VisionCone", "viewDistance": 4, "viewAngle": 60, "rayCount": 30, "obstacleMask": [8]}]},
    {"name": "Wall", "layer": 8, "position": [0, 0, 3], "components": [{"type": "BoxCollider", "size": [1, 1, 0.2]}]},
    {"name": "Canvas", "children": [{"name": "Stick", "components": [
      {"type": "ScreenRect", "position": [540, 300], "size": [300, 300]}, {"type": "Joystick"}]}]}]})";

bool reddish(std::array<uint8_t, 4> p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; }

TEST(ChaseDraw, TheConeIsDrawnTranslucentAndCutShortByTheWall) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  h.engine().debugLines().setEnabled(false);
  h.frames(2);
  screen.shoot(h.engine());
  const Camera& cam = *Camera::view(h.engine());
  // Points of the fan's plane (y 0), over the floor.
  auto pixel = [&](float x, float z) { return screen.at(Vec2(cam.worldToScreenPoint({x, 0, z}))); };
  const auto floor = pixel(-4, 0);
  const auto inside = pixel(0.8f, 2.5f);   // a ray beside the wall's shadow
  const auto shadowed = pixel(0, 3.7f);    // behind the wall on the middle ray
  const auto beyond = pixel(1.2f, 4.2f);   // past the rays' length, 16° right
  EXPECT_LT(inside[2] + 40, floor[2]) << "yellow over white lowers the blue";
  EXPECT_GT(inside[2], 60) << "half of the floor shows through";
  EXPECT_GT(inside[0], 100);
  EXPECT_EQ(shadowed, floor);
  EXPECT_EQ(beyond, floor);
  // The fan is drawn from above, its front face up; the wall carries no mesh of its own.
  EXPECT_EQ(screen.count(Vec2(540, 1100), Vec2(1080, 1400), reddish), 0);

  h.engine().debugLines().setEnabled(true);
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_GT(screen.count(Vec2(540, 1100), Vec2(1080, 1400), reddish), 50);
}

TEST(ChaseDraw, TheJoysticksKnobFollowsTheStick) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  auto knobAt = [&](Vec2 at) { return screen.at(at)[0] > 230 && screen.at(at)[2] > 230; };
  screen.shoot(h.engine());
  EXPECT_TRUE(knobAt({540, 300}));
  h.engine().input().setStick({1, 0});
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_FALSE(knobAt({540, 300}));
  EXPECT_TRUE(knobAt({540 + 150 * 0.58f, 300}));
}

}  // namespace
}  // namespace ts
