// The short story scenes: the car parking, the front door, the end, and the jump to a target.
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "game/story/JumpToTarget.h"
#include "tests/game/StoryTimeline.h"

using namespace ts;
using namespace ts::test;
using namespace ts::test::story;

namespace {

struct Case {
  const char* name;
  const std::string* file;
  std::vector<Step> (*table)();
  double runFor;
  int loads;  // the scene it loads at its end, or -1
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EachShortScene : public ::testing::TestWithParam<std::tuple<Case, double>> {};

INSTANTIATE_TEST_SUITE_P(
    Scenes, EachShortScene,
    ::testing::Combine(::testing::Values(Case{"car", &kCar, &car, 12, 3}, Case{"frontDoor", &kFrontDoor, &frontDoor, 8, 4},
                                         Case{"end", &kEnd, &ending, 15, -1}),
                       ::testing::Values(1.0 / 60, 1.0 / 30)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::lround(1 / std::get<1>(info.param))) + "fps";
    });

// Each step at its clock time (the car's sequence only after its 2 s arrival), and the load
// at the end, or none for the end scene.
TEST_P(EachShortScene, PlaysItsStepsAtTheirTimesAndLoadsItsNextScene) {
  const auto& [c, dt] = GetParam();
  auto h = SceneHarness::gameBuild({.bootScene = sceneIndex(*c.file)});
  h->runFor(c.runFor, dt);
  expectTimeline(visit(h->events(), sceneIndex(*c.file)), c.table(), dt);
  EXPECT_EQ(h->engine().scene().index(), c.loads < 0 ? sceneIndex(*c.file) : c.loads);
}

TEST(CarParking, TheCarStopsOnItsSpotAndTheDoubleOnTheStairs) {
  auto h = SceneHarness::gameBuild({.bootScene = sceneIndex(kCar)});
  h->runFor(2.05);
  EXPECT_EQ(h->object("Car").position(), h->object("Parking").position());
  h->runFor(7.0);  // 9.05: the double's 2 s move ended at 9.0
  EXPECT_EQ(h->object("MomWalking").position(), h->object("Stairs").position());
}

const char* kJump = R"({"scene": "jump", "objects": [
  {"name": "Frog", "position": [0, 0, 0], "components": [{"type": "JumpToTarget", "target": "Pad"}]},
  {"name": "Lonely", "position": [1, 0, 0], "components": [{"type": "JumpToTarget"}]},
  {"name": "Pad", "position": [4, 0, 2], "rotation": [0, 90, 0]}]})";

// With the defaults: one hop of height 3 and 2 s to land on the target, facing its rotation.
TEST(JumpToTarget, WithTheDefaultsHopsOnceToTheTargetInTwoSeconds) {
  SceneHarness h({kJump});
  h.frames(1);
  SceneObject& frog = h.object("Frog");
  h.call("Frog#JumpToTarget.JumpToTargetPosition");
  float highest = 0;
  const double dt = 1.0 / 60;
  for (int i = 0; i < 119; ++i) {
    h.frames(1, dt);
    highest = std::max(highest, frog.position().y);
  }
  EXPECT_NEAR(highest, 3.0f, 0.01f);
  EXPECT_NE(frog.position(), h.object("Pad").position()) << "it lands at 2 s, not before";
  h.frames(1, dt);
  EXPECT_EQ(frog.position(), h.object("Pad").position());
  EXPECT_GT(std::abs(glm::dot(frog.rotation(), h.object("Pad").rotation())), 1 - 1e-6f);
}

TEST(JumpToTarget, WithoutATargetARequestChangesNothing) {
  SceneHarness h({kJump});
  h.frames(1);
  h.call("Lonely#JumpToTarget.JumpToTargetPosition");
  h.runFor(3);
  EXPECT_EQ(h.object("Lonely").position(), Vec3(1, 0, 0));
  EXPECT_TRUE(h.events("tween").empty());
  EXPECT_TRUE(h.logLines("error").empty());
}

// Scene data the jump cannot use is caught at load, every problem named at once.
TEST(JumpToTarget, NegativeHopsOrDurationAreLoadErrors) {
  Engine engine(EngineOptions{});
  try {
    SceneLoader::load(engine, "jump.json", R"({"objects": [{"name": "Frog", "components": [
        {"type": "JumpToTarget", "numJumps": -1, "duration": -2}]}]})", 0);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.messages(), (std::vector<std::string>{"jump.json: Frog: JumpToTarget.numJumps: must be at least 0, is -1 (line 2)",
                                                      "jump.json: Frog: JumpToTarget.duration: must be at least 0, is -2 (line 2)"}));
  }
}

}  // namespace
