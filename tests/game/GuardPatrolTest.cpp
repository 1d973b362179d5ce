// The guard: the patrol along its waypoints, the pause on the player's fall (and the lost
// second request), several guards at once; and the view cone's mesh and detection.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimationController.h"
#include "game/chase/PlayerCollider.h"
#include "game/chase/VisionCone.h"
#include "game/chase/Waypoint_Mover.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// The player at (0, 0, -4) (only its PlayerCollider and tag matter here); guards and cones
// come from `objects` (a JSON list body).
std::string patrol(const std::string& objects) {
  return R"({"objects": [
    {"name": "Player", "tag": "Player", "position": [0, 0, -4], "components": [
      {"type": "PlayerCollider", "Boy": "Player", "Girl": "Player", "Boyrun": "Player", "Girlrun": "Player"}]},
    {"name": "W", "children": [
      {"name": "A", "position": [3, 0, 0]}, {"name": "B", "position": [3, 0, 4]},
      {"name": "Up", "position": [0, 2, 4]}, {"name": "Here", "position": [0, 0, 0]}]},
    )" + objects + "]}";
}

std::string guard(const std::string& name, const std::string& fields) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "AnimationController"},
      {"type": "Waypoint_Mover", )" + fields + "}]}";
}

TEST(Patrol, WalksTheLoopInOrderAndStartsAgainFromTheFirst) {
  for (double dt : {1.0 / 60, 1.0 / 30}) {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": ["W/A", "W/B"], "speed": 3, "rotationSpeed": 100)"))});
    SceneObject& g = h.object("Guard");
    // Each waypoint counts as reached within 0.1 of it, so the times below sit mid-leg.
    h.runFor(0.5, dt);
    EXPECT_NEAR(glm::distance(g.position(), Vec3(1.5f, 0, 0)), 0.0f, 1e-4f) << dt;
    EXPECT_NEAR(glm::length(g.forward() - Vec3(1, 0, 0)), 0.0f, 1e-4f) << dt;
    h.runFor(1.2, dt);  // on the way from A to B
    EXPECT_NEAR(g.position().x, 3.0f, 0.1f) << dt;
    EXPECT_NEAR(g.position().z, 2.0f, 0.15f) << dt;
    EXPECT_NEAR(glm::length(g.forward() - Vec3(0, 0, 1)), 0.0f, 0.03f) << dt;
    h.runFor(1.5, dt);  // from B back to A, the first again
    EXPECT_NEAR(glm::distance(g.position(), Vec3(3, 0, 4) + glm::normalize(Vec3(0, 0, -4)) * 2.5f), 0.0f, 0.3f) << dt;
    EXPECT_NEAR(glm::length(g.forward() - Vec3(0, 0, -1)), 0.0f, 0.03f) << dt;
  }
}

TEST(Patrol, EdgeCasesOfTheWaypointList) {
  // No waypoints: stands still.
  {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": [])"))});
    h.runFor(1.0);
    EXPECT_EQ(h.object("Guard").position(), Vec3(0.0f));
  }
  // One waypoint: walks to it and stays there.
  {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": ["W/A"], "speed": 6)"))});
    h.runFor(2.0);
    EXPECT_EQ(h.object("Guard").position(), Vec3(3, 0, 0));
  }
  // Standing on the first waypoint: no turn, and the next frame already walks to the next.
  {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": ["W/Here", "W/A"], "speed": 6)"))});
    h.frames(1);
    EXPECT_EQ(h.object("Guard").position(), Vec3(0.0f));
    EXPECT_EQ(h.object("Guard").rotation(), Quat(1, 0, 0, 0));
    h.frames(1);
    EXPECT_NEAR(h.object("Guard").position().x, 0.1f, 1e-5f);
  }
  // A waypoint higher up: walked to in 3D, turned about the vertical only.
  {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": ["W/Up", "W/A"], "speed": 1, "rotationSpeed": 10)"))});
    h.object("Guard").setRotation(eulerToQuat({0, 90, 0}));
    h.runFor(1.0);
    EXPECT_GT(h.object("Guard").position().y, 0.4f);
    EXPECT_NEAR(h.object("Guard").forward().y, 0.0f, 1e-5f);
    EXPECT_LT(h.object("Guard").forward().x, 0.5f);  // turning towards +Z
  }
}

TEST(Patrol, APauseLaughsFacesThePlayerAndResumesAfterItsDurationAtAnyFrameRate) {
  for (double dt : {1.0 / 60, 1.0 / 30}) {
    test::SceneHarness h({patrol(guard("Guard", R"("waypoints": ["W/A", "W/B"], "speed": 3, "pauseDuration": 2)"))});
    SceneObject& g = h.object("Guard");
    h.runFor(0.5, dt);
    const Quat walking = g.localRotation();
    const Vec3 at = g.position();
    PlayerCollider& player = h.component<PlayerCollider>("Player");
    player.pause = true;
    const long long from = h.engine().frameNumber();
    h.frames(1, dt);
    const double start = *h.when("bool", "name", "laugh", from);
    // Facing the player, and standing still.
    EXPECT_NEAR(glm::length(g.forward() - glm::normalize(Vec3(0, 0, -4) - g.position())), 0.0f, 1e-4f);
    h.runFor(1.0, dt);
    EXPECT_EQ(g.position(), at);
    player.pause = true;  // a second request during the pause is lost
    h.runFor(1.5, dt);
    auto laughs = h.events("bool");
    ASSERT_EQ(laughs.size(), 2u) << dt;
    EXPECT_TRUE(laughs[0].flag("on"));
    EXPECT_FALSE(laughs[1].flag("on"));
    EXPECT_NEAR(laughs[1].st - start, 2.0, dt + 1e-9) << dt;
    EXPECT_FALSE(player.pause);
    EXPECT_GT(glm::distance(g.position(), at), 0.5f);  // walking again
    (void)walking;
  }
}

TEST(Patrol, ThePauseRestoresTheLocalRotationItSaved) {
  test::SceneHarness h({patrol(guard("Guard", R"("waypoints": [], "pauseDuration": 1)"))});
  h.object("Guard").setLocalRotation(eulerToQuat({0, 30, 0}));
  h.frames(1);
  h.component<PlayerCollider>("Player").pause = true;
  h.frames(1);
  EXPECT_GT(angleBetween(h.object("Guard").localRotation(), eulerToQuat({0, 30, 0})), 100.0f);
  h.runFor(1.1);
  EXPECT_LT(angleBetween(h.object("Guard").localRotation(), eulerToQuat({0, 30, 0})), 1e-3f);
}

TEST(Patrol, SeveralGuardsPauseTogetherAndEachFinishesItsOwn) {
  test::SceneHarness h({patrol(guard("G1", R"("waypoints": [], "pauseDuration": 1)") + ", " +
                               guard("G2", R"("waypoints": [], "pauseDuration": 2)"))});
  h.frames(1);
  h.component<PlayerCollider>("Player").pause = true;
  h.frames(1);
  auto on = h.events("bool");
  ASSERT_EQ(on.size(), 2u);
  EXPECT_EQ(on[0].f, on[1].f);
  h.runFor(1.05);
  EXPECT_FALSE(h.component<PlayerCollider>("Player").pause);  // G1's end cleared it
  EXPECT_TRUE(h.component<AnimationController>("G2").getBool("laugh"));
  h.runFor(1.0);
  EXPECT_FALSE(h.component<AnimationController>("G2").getBool("laugh"));
  EXPECT_EQ(h.events("bool").size(), 4u);  // no second pause for G1
}

// The cone at the origin looking along +Z. Wall (layer 8) 4 ahead; Body (layer 9) 7 ahead;
// Both (layers 8 and 9 in the masks) and Side are placed by the tests.
std::string cone(const std::string& fields, const std::string& objects = "") {
  std::string s = R"({"objects": [
    {"name": "Cone", "components": [{"type": "MeshHolder"}, {"type": "MeshRenderer", "materials": ["glass"]},
      {"type": "VisionCone", )" + fields + R"(}]},
    {"name": "Wall", "layer": 8, "position": [0, 0, 4], "components": [{"type": "BoxCollider", "size": [3, 2, 0.5]}]},
    {"name": "Body", "layer": 9, "position": [0, 0, 7], "components": [{"type": "BoxCollider"}]})";
  if (!objects.empty()) s += ", " + objects;
  return R"({"assets": {"materials": {"glass": {"color": [1, 1, 0, 0.4]}}}, )" + s.substr(1) + "]}";
}

TEST(VisionCone, TheMeshIsAFanOfRaysCutShortByObstaclesInLocalSpace) {
  test::SceneHarness h({cone(R"("viewDistance": 10, "viewAngle": 90, "rayCount": 4, "obstacleMask": [8])")});
  h.object("Cone").setLocalScale({2, 2, 2});
  h.frames(1);
  const Mesh& m = *h.component<VisionCone>("Cone").coneMesh();
  ASSERT_EQ(m.vertices().size(), 6u);
  EXPECT_EQ(m.triangles(), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}));
  EXPECT_EQ(m.vertices()[0], Vec3(0.0f));
  // The middle ray stops at the wall's near face (z 3.75), halved by the scale.
  EXPECT_NEAR(m.vertices()[3].z, 3.75f / 2, 1e-4f);
  EXPECT_NEAR(m.vertices()[3].x, 0.0f, 1e-5f);
  // The outer rays at ±45° miss the wall (it spans x -1.5..1.5) and run the full length.
  EXPECT_NEAR(glm::length(m.vertices()[1]) * 2, 10.0f, 1e-4f);
  EXPECT_LT(m.vertices()[1].x, 0.0f);  // leftmost first
  EXPECT_GT(m.vertices()[5].x, 0.0f);
  // Clockwise from above: the front faces up.
  for (const Vec3& n : m.normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);
}

TEST(VisionCone, AnEmptyObstacleMaskGivesFullLengthRaysAndSeesThroughWalls) {
  test::SceneHarness h({cone(R"("rayCount": 10, "detectionMask": [9])")});
  h.frames(1);
  for (size_t k = 1; k < 12; ++k)
    EXPECT_NEAR(glm::length(h.component<VisionCone>("Cone").coneMesh()->vertices()[k]), 10.0f, 1e-4f);
  EXPECT_EQ(h.logLines("info"), (std::vector<std::string>{"Caught", "Detected object: Body"}));
}

TEST(VisionCone, AWallHidesABodyAndABodyInTheOpenIsDetectedOnce) {
  test::SceneHarness h({cone(R"("rayCount": 20, "obstacleMask": [8], "detectionMask": [9])")});
  h.runFor(0.5);
  EXPECT_TRUE(h.logLines("info").empty());
  EXPECT_FALSE(h.component<VisionCone>("Cone").detected());
  h.object("Body").setPosition({4, 0, 4});  // in the open, 45° to the right
  h.runFor(0.5);
  EXPECT_EQ(h.logLines("info"), (std::vector<std::string>{"Caught", "Detected object: Body"}));
  h.object("Body").setPosition({-4, 0, 4});
  h.runFor(0.5);
  EXPECT_EQ(h.logLines("info").size(), 2u);  // never again in this scene
}

TEST(VisionCone, ABodyOnBothMasksIsDetectedAndAnObstacleOnlyLayerIsNot) {
  {
    test::SceneHarness h({cone(R"("rayCount": 8, "obstacleMask": [8, 9], "detectionMask": [9])")});
    h.object("Wall").setActive(false);
    h.frames(1);
    EXPECT_EQ(h.logLines("info"), (std::vector<std::string>{"Caught", "Detected object: Body"}));
  }
  {
    test::SceneHarness h({cone(R"("rayCount": 8, "obstacleMask": [8], "detectionMask": [10])")});
    h.runFor(0.3);
    EXPECT_TRUE(h.logLines("info").empty());
  }
}

TEST(VisionCone, WithRayCountZeroOnlyTheLeftmostRayIsCastAndNoTriangleMade) {
  test::SceneHarness h({cone(R"("rayCount": 0, "viewAngle": 90, "detectionMask": [9])")});
  h.object("Wall").setActive(false);
  h.frames(2);  // Body straight ahead is not on the one ray at -45°
  const Mesh& m = *h.component<VisionCone>("Cone").coneMesh();
  ASSERT_EQ(m.vertices().size(), 2u);
  EXPECT_TRUE(m.triangles().empty());
  EXPECT_NEAR(m.vertices()[1].x, -10.0f / std::sqrt(2.0f), 1e-4f);
  EXPECT_TRUE(h.logLines("info").empty());
  h.object("Body").setPosition({-3, 0, 3});
  h.frames(1);
  EXPECT_EQ(h.logLines("info"), (std::vector<std::string>{"Caught", "Detected object: Body"}));
}

TEST(VisionCone, ANegativeRayCountIsALoadError) {
  try {
    test::SceneHarness h({cone(R"("rayCount": -1)")});
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    ASSERT_EQ(e.messages().size(), 1u);
    EXPECT_NE(e.messages()[0].find(": Cone: VisionCone.rayCount: must be at least 0, is -1"), std::string::npos)
        << e.messages()[0];
  }
}

}  // namespace
}  // namespace ts
