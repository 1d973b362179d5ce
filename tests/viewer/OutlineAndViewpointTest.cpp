// The outline highlight as drawn: a rim of its colour and width around the object's meshes
// (and its children's) while enabled, over nearer objects too, none once disabled; and
// viewpoints: activating a camera cuts to it in the next frame drawn, deactivating it falls
// back to the one before.
#include <gtest/gtest.h>

#include "engine/render/Outline.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

const Vec4 kRim{1, 0, 1, 1};

// Seen from 10 units in front, a cube of 2 spans about 185 reference pixels each side of the
// screen's centre (fov 60: 960 / (9 tan 30) per unit at its front face).
const char* kScene = R"({"assets": {"materials": {"box": {"color": [0.2, 0.8, 0.3, 1]},
                                                   "wall": {"color": [0.3, 0.3, 0.9, 1]}}},
  "objects": [
    {"name": "CamA", "position": [0, 0, -10], "components": [{"type": "Camera", "background": [0.5, 0.5, 0.5, 1]}]},
    {"name": "CamB", "active": false, "position": [0, 0, -10],
     "components": [{"type": "Camera", "background": [0.9, 0.6, 0.1, 1]}]},
    {"name": "Box", "scale": [2, 2, 2], "components": [
        {"type": "MeshRenderer", "mesh": "cube", "materials": ["box"]},
        {"type": "Outline", "color": [1, 0, 1, 1], "width": 12}],
     "children": [{"name": "Arm", "position": [0, 1.5, 0], "scale": [0.25, 1, 0.25],
                   "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["box"]}]}]},
    {"name": "Wall", "active": false, "position": [-1.5, 0, -3], "scale": [2, 4, 0.2],
     "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["wall"]}]}]})";

TEST(OutlineDraw, RimsTheObjectAndItsChildrenWhileEnabledEvenBehindNearerObjects) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  h.frames(1);
  screen.shoot(h.engine());
  const float edge = 540 + 185;
  EXPECT_TRUE(test::looksLike(screen.at({edge + 6, 960}), kRim)) << "just outside the right edge";
  EXPECT_TRUE(test::looksLike(screen.at({540 - 185 - 6, 960}), kRim)) << "just outside the left edge";
  EXPECT_FALSE(test::near(screen.at({edge + 22, 960}), kRim)) << "past the width";
  EXPECT_FALSE(test::near(screen.at({540, 960}), kRim)) << "the mesh covers the middle";
  // The child's arm stands on the box (world y 2 to 4, about 1280 to 1650 on screen) with a
  // rim of its own: two sides of some 370 pixels, 12 wide.
  int armRim = screen.count(Vec2(540, 1465), Vec2(140, 300), [](auto px) { return test::near(px, kRim); });
  EXPECT_GT(armRim, 2 * 300 * 8 * test::Offscreen::kScale * test::Offscreen::kScale) << "the child's mesh is outlined";

  // A nearer object over the left edge: the rim still shows (a highlight is never lost), but
  // the box's own hidden part is not painted over.
  h.object("Wall").setActive(true);
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_TRUE(test::looksLike(screen.at({540 - 185 - 6, 960}), kRim));
  EXPECT_FALSE(test::near(screen.at({540 - 185 - 40, 960}), kRim, 60)) << "the wall in front of the box's hidden part";
  EXPECT_TRUE(test::looksLike(screen.at({edge + 6, 960}), kRim));

  h.component<Outline>("Box").setEnabled(false);
  h.frames(1);
  screen.shoot(h.engine());
  int rim = screen.count(Vec2(540, 960), Vec2(1080, 1920), [](auto px) { return test::near(px, kRim); });
  EXPECT_EQ(rim, 0) << "no outline once disabled";
}

TEST(Viewpoints, ActivatingACameraCutsToItAtOnceAndDeactivatingFallsBack) {
  test::Offscreen screen;
  test::SceneHarness h({kScene});
  h.frames(1);
  const Vec4 greyA{0.5, 0.5, 0.5, 1}, orangeB{0.9, 0.6, 0.1, 1};
  screen.shoot(h.engine());
  EXPECT_TRUE(test::looksLike(screen.at({40, 40}), greyA, 4));
  h.object("CamB").setActive(true);
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_TRUE(test::looksLike(screen.at({40, 40}), orangeB, 4)) << "the first frame after is the new view";
  h.object("CamA").setActive(false);
  h.object("CamA").setActive(true);  // activated again: the most recent one
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_TRUE(test::looksLike(screen.at({40, 40}), greyA, 4));
  h.object("CamA").setActive(false);
  h.frames(1);
  screen.shoot(h.engine());
  EXPECT_TRUE(test::looksLike(screen.at({40, 40}), orangeB, 4)) << "falls back to the one before";
}

}  // namespace
}  // namespace ts
