// The chase level's own ending and walls: the exit wins, the cone's detection or the fall's
// event loses, the first ending stands; walls stop the player and let it slide along them.
#include <gtest/gtest.h>

#include <string>

#include "game/chase/ChaseLevel.h"
#include "game/chase/Playermove.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Two scenes: the chase at 0, another at 1. The player at the origin facing +Z; the exit
// 6 ahead; a wall at x = 2 (from z -5 to 5); the cone (layer 9 detected) far to the left,
// looking along -X unless a test turns it.
std::string level(const std::string& extra = "") {
  return R"({"objects": [
    {"name": "Canvas", "children": [{"name": "Stick", "components": [
      {"type": "ScreenRect", "position": [200, 300], "size": [200, 200]}, {"type": "Joystick"}]},
      {"name": "Win", "active": false}, {"name": "Lose", "active": false}]},
    {"name": "Player", "tag": "Player", "layer": 9, "components": [
      {"type": "BoxCollider", "size": [0.8, 1.6, 0.8], "center": [0, 0.8, 0]}, {"type": "PhysicsBody", "isKinematic": true},
      {"type": "AnimationController"},
      {"type": "Playermove", "joystick": "Canvas/Stick#Joystick", "animator": "Player#AnimationController", "rotationSpeed": 90},
      {"type": "PlayerCollider", "Boy": "Player", "Girl": "Player", "Boyrun": "Player", "Girlrun": "Player"}]},
    {"name": "Wall", "position": [2.1, 0.5, 0], "components": [{"type": "BoxCollider", "size": [0.2, 1, 10]}]},
    {"name": "Eye", "position": [-20, 0.5, 0], "rotation": [0, -90, 0], "components": [{"type": "MeshHolder"},
      {"type": "VisionCone", "viewDistance": 5, "rayCount": 10, "detectionMask": [9]}]},
    {"name": "Exit", "position": [0, 0.5, 6], "components": [{"type": "BoxCollider", "size": [4, 1, 1]},
      {"type": "ChaseLevel", "winOb": "Canvas/Win", "looseOb": "Canvas/Lose", "cone": "Eye#VisionCone",
       "player": "Player", "walls": ["Wall"], "panelDelay": 0.5)" + extra + "}]}]}";
}

TEST(ChaseLevel, ReachingTheExitWinsAfterTheDelayAndFreezesThePlayer) {
  test::SceneHarness h({level(), R"({"objects": []})"});
  h.engine().input().setStick({0, 1});
  h.runFor(3.0);
  auto won = h.whenActive("Canvas/Win");
  ASSERT_TRUE(won.has_value());
  auto touched = h.when("contact", "obj", "Exit");
  EXPECT_NEAR(*won - *touched, 0.5, h.dt() + 1e-6);
  EXPECT_FALSE(h.component<Playermove>("Player").canMove);
  h.call("Exit#ChaseLevel.Lose");  // the first ending stands
  h.runFor(1.0);
  EXPECT_FALSE(h.whenActive("Canvas/Lose").has_value());
  h.engine().store().setInt("ScNo", 7);  // left by the scene before: Continue goes on from the chase's own
  h.engine().store().setInt("LNo", 4);
  h.call("Exit#ChaseLevel.Continue");
  h.frames(1);
  EXPECT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_EQ(h.engine().store().getInt("ScNo", 0), 1);
  EXPECT_EQ(h.engine().store().getInt("LNo", 0), 5);
}

TEST(ChaseLevel, BeingSeenLosesAndRetryReloadsTheScene) {
  test::SceneHarness h({level()});
  h.object("Eye").setRotation(eulerToQuat({0, 90, 0}));
  h.object("Eye").setPosition({-3, 0.5, 0});  // 3 units left of the player, looking at it
  h.runFor(1.0);
  EXPECT_TRUE(h.whenActive("Canvas/Lose").has_value());
  EXPECT_FALSE(h.whenActive("Canvas/Win").has_value());
  h.call("Exit#ChaseLevel.Retry");
  h.frames(1);
  EXPECT_EQ(h.loads(), (std::vector<int>{0, 0}));
}

TEST(ChaseLevel, WallsStopThePlayerAndLetItSlideAlong) {
  test::SceneHarness h({level()});
  SceneObject& p = h.object("Player");
  p.setRotation(eulerToQuat({0, 90, 0}));  // facing the wall
  h.engine().input().setStick({0, 1});
  h.runFor(2.0);
  // The wall's face is at x 2.0; the footprint's radius 0.4 keeps the centre at 1.6.
  EXPECT_NEAR(p.position().x, 1.6f, 1e-4f);
  EXPECT_NEAR(p.position().z, 0.0f, 1e-4f);
  p.setRotation(eulerToQuat({0, 45, 0}));  // into the wall at 45°: slides along +Z
  h.runFor(0.5);
  EXPECT_NEAR(p.position().x, 1.6f, 1e-4f);
  EXPECT_GT(p.position().z, 1.5f);
}

// A scene whose player has no walk script: the ending's freeze fails with a line naming the
// missing class, no panel shows, and the level is not left half ended.
TEST(ChaseLevel, WithoutAPlayerWalkTheEndingFailsByNameAndShowsNoPanel) {
  std::string scene = level();
  const size_t from = scene.find(R"({"type": "Playermove")");
  scene.erase(from, scene.find("},", from) + 2 - from);
  test::SceneHarness h({scene});
  h.frames(1);
  h.object("Player").setPosition({0, 0, 5.5f});  // onto the exit
  h.runFor(1.0);
  ChaseLevel& chase = h.component<ChaseLevel>("Exit");
  h.engine().callHook(chase, [&] { chase.Lose(); });  // as a button calls it
  h.runFor(1.0);
  const std::vector<std::string> errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 2u);
  for (const std::string& e : errors)  // a slot left by an earlier scene adds that it was destroyed
    EXPECT_EQ(e.rfind("ChaseLevel on Exit: no Playermove in the scene", 0), 0u) << e;
  EXPECT_FALSE(h.whenActive("Canvas/Win").has_value());
  EXPECT_FALSE(h.whenActive("Canvas/Lose").has_value());
  EXPECT_FALSE(chase.ended());
}

// The chase scene of the build: a banana's slip plays "fall1", whose end calls the level's
// Lose through the graph's event; the runners are gone and the panel offers Retry with its
// own line.
TEST(ChaseScene, SlippingOnABananaEndsOnTheLosePanelThroughTheFallsEvent) {
  for (double dt : {1.0 / 60, 1.0 / 30}) {
    auto h = test::SceneHarness::gameBuild({.boot = false});
    int chase = -1;
    for (int i = 0; i < h->engine().scenes().sceneCount(); ++i)
      if (h->engine().scenes().build()[static_cast<size_t>(i)].find("chase.json") != std::string::npos) chase = i;
    ASSERT_GE(chase, 0);
    h->boot(chase);
    h->frames(1, dt);
    h->object("Player").setPosition({-3.4f, 0, 2.2f});  // just short of Banana1, facing it
    h->engine().input().setStick({0, 1});
    h->runFor(3.0, dt);
    auto slipped = h->when("bool", "name", "fall1");
    ASSERT_TRUE(slipped.has_value()) << dt;
    EXPECT_FALSE(h->object("Things/Banana1").activeSelf());
    EXPECT_FALSE(h->object("Player/Boyrun").activeSelf());
    EXPECT_FALSE(h->object("Player/Girlrun").activeSelf());
    auto lost = h->whenActive("Canvas/Lose");
    ASSERT_TRUE(lost.has_value()) << dt;
    // fall1 lasts 1.2 s, then the panel's delay of 1 s; the state is entered in the frame's
    // animation phase, so up to one frame late.
    EXPECT_NEAR(*lost - *slipped, 2.2, dt + 1e-6) << dt;
    EXPECT_FALSE(h->whenActive("Canvas/Win").has_value());
    for (const auto& e : h->events("text"))  // the panel keeps its own line, which tells the fall
      EXPECT_NE(e.str("obj"), "Canvas/Lose/Message") << dt;
  }
}

}  // namespace
}  // namespace ts
