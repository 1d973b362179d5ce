// The chase player: the stick walk, the walk to the nearest obstacle, and the falls on
// contact with obstacles and bananas. The player is a kinematic box moved by its script;
// obstacles are static boxes.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimationController.h"
#include "engine/overlay/Joystick.h"
#include "game/chase/PlayerCollider.h"
#include "game/chase/Playermove.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// `playerFields`: more fields of Playermove; `objects`: more root objects (a JSON list body).
// `graph`: fields of the player's AnimationController (a JSON object body).
std::string chase(const std::string& playerFields = "", const std::string& objects = "",
                  const std::string& graph = "") {
  std::string s = R"({"objects": [
    {"name": "Canvas", "children": [{"name": "Stick", "components": [
      {"type": "ScreenRect", "position": [200, 300], "size": [200, 200]}, {"type": "Joystick"}]}]},
    {"name": "Boyrun"}, {"name": "Girlrun"}, {"name": "Boy"}, {"name": "Girl"},
    {"name": "Player", "tag": "Player", "components": [
      {"type": "BoxCollider", "size": [1, 2, 1]}, {"type": "PhysicsBody", "isKinematic": true},
      {"type": "AnimationController"GRAPH},
      {"type": "Playermove", "joystick": "Canvas/Stick#Joystick", "animator": "Player#AnimationController")";
  s.replace(s.find("GRAPH"), 5, graph.empty() ? "" : ", " + graph);
  if (!playerFields.empty()) s += ", " + playerFields;
  s += R"(},
      {"type": "PlayerCollider", "Boy": "Boy", "Girl": "Girl", "Boyrun": "Boyrun", "Girlrun": "Girlrun"}]})";
  if (!objects.empty()) s += ", " + objects;
  return s + "]}";
}

std::string box(const std::string& name, const std::string& tag, Vec3 at) {
  return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(at.x) + ", " +
         std::to_string(at.y) + ", " + std::to_string(at.z) + R"(], "components": [{"type": "BoxCollider"}]})";
}

struct Chase {
  test::SceneHarness h;
  explicit Chase(const std::string& scene) : h({scene}) {}
  SceneObject& player() { return h.object("Player"); }
  Playermove& move() { return h.component<Playermove>("Player"); }
  bool walkBool() { return h.component<AnimationController>("Player").getBool("walk"); }
  bool getBool(const char* name) { return h.component<AnimationController>("Player").getBool(name); }
};

struct StickCase {
  const char* name;
  Vec2 stick;
  Vec3 position;  // after 1 s, from the origin facing +Z
  float yaw;      // degrees after 1 s
  bool walk;
};

class StickWalk : public testing::TestWithParam<std::tuple<StickCase, double>> {};

TEST_P(StickWalk, MovesAlongTheFacingAndTurnsAtTheStatedSpeedsAtAnyFrameRate) {
  const auto& [c, dt] = GetParam();
  Chase t(chase(R"("forwardSpeed": 4, "rotationSpeed": 90)"));
  t.h.engine().input().setStick(c.stick);
  t.h.runFor(1.0, dt);
  // 50 fixed steps of 0.02 s in one second, at 60 and at 30 frames per second.
  EXPECT_NEAR(glm::distance(t.player().position(), c.position), 0.0f, 1e-3f);
  EXPECT_NEAR(angleBetween(t.player().rotation(), eulerToQuat({0, c.yaw, 0})), 0.0f, 0.05f);
  EXPECT_EQ(t.walkBool(), c.walk);
}

INSTANTIATE_TEST_SUITE_P(
    Chase, StickWalk,
    testing::Combine(testing::Values(StickCase{"Rest", {0, 0}, {0, 0, 0}, 0, false},
                                     StickCase{"Back", {0, -1}, {0, 0, 0}, 0, true},
                                     StickCase{"Right", {1, 0}, {0, 0, 0}, 90, false},
                                     StickCase{"HalfLeft", {-0.5f, 0}, {0, 0, 0}, -45, false},
                                     StickCase{"Forward", {0, 1}, {0, 0, 4}, 0, true},
                                     StickCase{"HalfForward", {0, 0.5f}, {0, 0, 2}, 0, true}),
                     testing::Values(1.0 / 60, 1.0 / 30)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) > 0.02 ? "At30" : "At60");
    });

TEST(Chase, ForwardAndSidewaysTogetherWalkAnArcTurningRight) {
  Chase t(chase(R"("forwardSpeed": 4, "rotationSpeed": 90)"));
  t.h.engine().input().setStick({1, 1});
  t.h.runFor(1.0);
  // Each step moves first, then turns: the path bends towards +X.
  EXPECT_GT(t.player().position().x, 1.0f);
  EXPECT_GT(t.player().position().z, 1.0f);
  EXPECT_NEAR(quatToEuler(t.player().rotation()).y, 90.0f, 0.05f);
}

TEST(Chase, TheWalkGoesToTheNearestObstacleByFullDistanceAndArrivesByHorizontalDistance) {
  // High is nearer on the ground plane but farther in 3D; Tie2 ties Tie1 and comes later.
  Chase t(chase(R"("forwardSpeed1": 5, "rotationSpeed1": 360, "stoppingDistance": 0.5)",
                box("Far", "Obstacle", {0, 0, 20}) + ", " + box("High", "Obstacle", {0, 6, 3}) + ", " +
                    box("Tie1", "Obstacle", {4, 0, 0}) + ", " + box("Tie2", "Obstacle", {-4, 0, 0})));
  t.h.frames(1);
  t.h.call("Player#Playermove.MoveToNearestObstacle");
  EXPECT_FALSE(t.move().canMove);
  t.h.runFor(0.2);
  EXPECT_EQ(t.h.engine().timeScale(), 1.0f);
  EXPECT_GT(t.player().position().x, 0.5f);  // towards Tie1, not Tie2 or High
  t.h.runFor(3.0);
  // The obstacle was touched on the way: it is gone, the player fell, the guard may pause.
  EXPECT_FALSE(t.h.object("Tie1").activeSelf());
  EXPECT_TRUE(t.getBool("fall"));
  EXPECT_TRUE(t.h.component<PlayerCollider>("Player").pause);
  // The walk went on to the (now inactive) obstacle's position and ended there.
  EXPECT_NEAR(t.player().position().x, 3.5f, 0.11f);
  EXPECT_EQ(t.player().position().y, 0.0f);
  EXPECT_TRUE(t.move().canMove);
  EXPECT_FALSE(t.walkBool());
  EXPECT_NEAR(quatToEuler(t.player().rotation()).y, 90.0f, 0.5f);  // turned at 360°/s, capped at the facing
}

TEST(Chase, AnObstacleAtAnotherHeightIsReachedAtThePlayersOwnHeight) {
  Chase t(chase(R"("stoppingDistance": 0.5)", box("Ledge", "Obstacle", {0, 3, 4})));
  t.h.frames(1);
  t.h.call("Player#Playermove.MoveToNearestObstacle");
  t.h.runFor(2.0);
  EXPECT_EQ(t.player().position().y, 0.0f);
  EXPECT_NEAR(t.player().position().z, 3.5f, 0.11f);  // stopped within 0.5 horizontally
  EXPECT_TRUE(t.move().canMove);
  EXPECT_TRUE(t.h.object("Ledge").activeSelf());  // never touched: it is above the player
}

TEST(Chase, StopmoveHoldsThePlayerFrozenAndAPlayerAlreadyThereGetsStickControlBack) {
  {
    Chase t(chase(R"("Stopmove": true)", box("Crate", "Obstacle", {0, 0, 5})));
    t.h.frames(1);
    t.h.call("Player#Playermove.MoveToNearestObstacle");
    t.h.runFor(2.0);
    EXPECT_EQ(t.player().position(), Vec3(0.0f));
    EXPECT_FALSE(t.move().canMove);
  }
  {
    Chase t(chase(R"("stoppingDistance": 2)", box("Crate", "Obstacle", {0, 3, 1.5f})));
    t.h.engine().input().setStick({0, -1});
    t.h.frames(2);  // "walk" true from the stick pulled back
    t.h.engine().input().setStick({0, 0});
    t.h.call("Player#Playermove.MoveToNearestObstacle");
    t.h.engine().frame(0.02);  // one physics step
    EXPECT_EQ(t.player().position(), Vec3(0.0f));
    EXPECT_TRUE(t.move().canMove);
    EXPECT_FALSE(t.walkBool());
  }
}

TEST(Chase, WithoutAnyActiveObstacleTheWalkWarnsAndChangesNothing) {
  Chase t(chase("", R"({"name": "Hidden", "tag": "Obstacle", "active": false, "position": [0, 0, 3]})"));
  t.h.frames(1);
  t.h.call("Player#Playermove.MoveToNearestObstacle");
  t.h.runFor(0.5);
  EXPECT_EQ(t.h.logLines("warning"), std::vector<std::string>{"No obstacles found with the 'Obstacle' tag."});
  EXPECT_TRUE(t.move().canMove);
  EXPECT_EQ(t.player().position(), Vec3(0.0f));
}

// The walk script removed under a running chase: a banana's contact fails with a line naming
// it before anything of the fall happens (the runners and the peel stay).
TEST(Chase, ABananaAfterThePlayerWalkIsGoneFailsBeforeTheFall) {
  Chase t(chase("", box("Peel", "Banana", {0, 0, 3})));
  t.h.frames(1);
  t.player().removeComponentNow(t.move());
  t.player().setPosition({0, 0, 2.5f});
  t.h.runFor(0.2);
  EXPECT_EQ(t.h.logLines("error"),
            std::vector<std::string>{"PlayerCollider on Player: no Playermove in the scene (the last one was destroyed)"});
  EXPECT_TRUE(t.h.object("Boyrun").activeSelf());
  EXPECT_TRUE(t.h.object("Girlrun").activeSelf());
  EXPECT_TRUE(t.h.object("Peel").activeSelf());
  EXPECT_FALSE(t.getBool("fall1"));
}

struct TagCase {
  const char* tag;
  bool frozen, fall, fall1, pause, gone, runnersHidden;
};

class ContactTags : public testing::TestWithParam<TagCase> {};

TEST_P(ContactTags, RunningIntoATaggedObjectFallsAsItsTagSays) {
  const TagCase& c = GetParam();
  Chase t(chase("", box("Thing", c.tag, {0, 0, 2})));
  t.h.engine().input().setStick({0, 1});
  t.h.runFor(0.5);  // 2.5 units forward: into the thing
  EXPECT_EQ(!t.move().canMove, c.frozen);
  EXPECT_EQ(t.getBool("fall"), c.fall);
  EXPECT_EQ(t.getBool("fall1"), c.fall1);
  EXPECT_EQ(t.h.component<PlayerCollider>("Player").pause, c.pause);
  EXPECT_EQ(!t.h.object("Thing").activeSelf(), c.gone);
  EXPECT_EQ(!t.h.object("Boyrun").activeSelf() && !t.h.object("Girlrun").activeSelf(), c.runnersHidden);
  // Frozen players stop where they touched (the boxes' faces meet at z = 1).
  if (c.frozen) EXPECT_LT(t.player().position().z, 1.2f);
  else EXPECT_NEAR(t.player().position().z, 2.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Chase, ContactTags,
                         testing::Values(TagCase{"Obstacle", true, true, false, true, true, false},
                                         TagCase{"Banana", true, false, true, false, true, true},
                                         TagCase{"Untagged", false, false, false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.tag); });

// The fall as the chase scene wires it: "fall" leads to a state that ends after 0.5 s into
// "getUp", which carries Nannyrun.
const char* kFallGraph = R"("bools": ["walk", "fall", "fall1"], "entry": "idle", "states": [
    {"name": "idle", "loop": true},
    {"name": "fall", "length": 0.5, "transitions": [{"to": "getUp", "exitTime": 1}]},
    {"name": "getUp", "length": 0.5, "callbacks": [{"type": "Nannyrun"}], "transitions": [{"to": "idle", "exitTime": 1}]}],
  "anyState": [{"to": "fall", "when": ["fall"]}])";

TEST(Chase, EnteringTheNannyrunStateReleasesThePlayerAndClearsFallAtAnyFrameRate) {
  for (double dt : {1.0 / 60, 1.0 / 30}) {
    Chase t(chase("", box("Crate", "Obstacle", {0, 0, 2}), kFallGraph));
    t.h.engine().input().setStick({0, 1});
    t.h.runFor(0.5, dt);  // into the crate: frozen, falling
    ASSERT_FALSE(t.move().canMove) << dt;
    const double fell = *t.h.when("bool", "name", "fall");
    t.h.runFor(1.0, dt);
    EXPECT_TRUE(t.move().canMove) << dt;
    EXPECT_FALSE(t.getBool("fall")) << dt;
    auto entered = t.h.when("state", "name", "getUp");
    ASSERT_TRUE(entered.has_value());
    EXPECT_NEAR(*entered - fell, 0.5, dt + 1e-6) << dt;
    // The stick walks again.
    const float z = t.player().position().z;
    t.h.runFor(0.2, dt);
    EXPECT_GT(t.player().position().z, z + 0.5f) << dt;
  }
}

TEST(Chase, StopMovementFreezesTheStick) {
  Chase t(chase());
  t.h.engine().input().setStick({0, 1});
  t.h.frames(2);
  t.h.call("Player#Playermove.StopMovement");
  const Vec3 at = t.player().position();
  t.h.runFor(0.5);
  EXPECT_EQ(t.player().position(), at);
}

}  // namespace
}  // namespace ts
