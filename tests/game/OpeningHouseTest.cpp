// The opening house scene: the sequence and the chain of completions merged on the scaled
// clock, the two freezes and allow, the paper's fall, the load of scene 1.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/PhysicsBody.h"
#include "game/story/GameManager.h"
#include "tests/game/StoryTimeline.h"

using namespace ts;
using namespace ts::test;
using namespace ts::test::story;

namespace {

std::unique_ptr<SceneHarness> houseScene() {
  return SceneHarness::gameBuild({.bootScene = sceneIndex(kHouse)});
}

// Runs frames until `done` holds (or `limit` real seconds pass).
void runUntil(SceneHarness& h, const std::function<bool()>& done, double dt, double limit = 120) {
  double end = h.engine().realTime() + limit;
  while (!done() && h.engine().realTime() < end) h.frames(1, dt);
  ASSERT_TRUE(done()) << "not reached within " << limit << " s";
}

bool frozen(SceneHarness& h) { return h.engine().timeScale() == 0; }

// Plays the scene the way a player does: each freeze is released after `pause` real seconds.
void play(SceneHarness& h, double dt, double firstPause, double secondPause, double untilClock) {
  double pauses[] = {firstPause, secondPause};
  for (double pause : pauses) {
    runUntil(h, [&] { return frozen(h) || h.engine().sceneTime() >= untilClock; }, dt);
    if (!frozen(h)) return;
    h.runFor(pause, dt);
    h.call("Manager#GameManager.allow");
  }
  const int house = sceneIndex(kHouse);
  runUntil(h, [&] { return h.engine().sceneTime() >= untilClock || h.engine().scene().index() != house; }, dt);
}

struct Pace {
  double dt;
  double firstPause, secondPause;
};

class HouseAtEachPace : public ::testing::TestWithParam<Pace> {};

INSTANTIATE_TEST_SUITE_P(Paces, HouseAtEachPace,
                         ::testing::Values(Pace{1.0 / 60, 0.5, 30}, Pace{1.0 / 30, 0.5, 30}, Pace{1.0 / 60, 30, 0.5},
                                           Pace{1.0 / 30, 30, 0.5}),
                         [](const auto& info) {
                           return std::to_string(static_cast<int>(std::lround(1 / info.param.dt))) + "fps_pauses_" +
                                  std::to_string(static_cast<int>(info.param.firstPause * 10)) + "_" +
                                  std::to_string(static_cast<int>(info.param.secondPause * 10));
                         });

// The whole merged order of the two timelines, each step at its clock time, and scene 1 at
// 29.4 s of scaled clock with the time scale at 1, whatever the freezes lasted.
TEST_P(HouseAtEachPace, PlaysBothTimelinesInTheirMergedOrderAndLoadsSceneOneAt29_4) {
  const Pace p = GetParam();
  auto h = houseScene();
  play(*h, p.dt, p.firstPause, p.secondPause, 40);
  expectTimeline(visit(h->events(), sceneIndex(kHouse)), house({"timescale 1"}, {"timescale 1"}), p.dt);
  EXPECT_EQ(h->engine().scene().index(), 1);
  EXPECT_EQ(h->engine().timeScale(), 1);
}

TEST(OpeningHouse, NothingAfterTheFirstFreezeHappensUntilAllow) {
  auto h = houseScene();
  runUntil(*h, [&] { return frozen(*h); }, 1.0 / 60);
  h->runFor(40);
  expectTimeline(visit(h->events(), sceneIndex(kHouse)), houseUntilFirstFreeze(), 1.0 / 60);
  EXPECT_TRUE(h->object("Mom/Rig/ArmR/Hand/MomPaper").activeSelf());
  EXPECT_EQ(h->engine().scene().index(), sceneIndex(kHouse));
}

// allow outside a freeze only writes the scale it already has; two calls in one freeze act
// as one, and the second freeze still waits for a call of its own.
TEST(OpeningHouse, AllowActsOnlyDuringAFreezeAndDoesNotCarryOver) {
  auto h = houseScene();
  const double dt = 1.0 / 60;
  runUntil(*h, [&] { return h->engine().sceneTime() >= 2; }, dt);
  const double early = h->engine().sceneTime();
  h->call("Manager#GameManager.allow");
  runUntil(*h, [&] { return frozen(*h); }, dt);
  h->runFor(1);
  h->call("Manager#GameManager.allow");
  h->call("Manager#GameManager.allow");
  runUntil(*h, [&] { return frozen(*h); }, dt);
  h->runFor(20);
  EXPECT_TRUE(frozen(*h));
  EXPECT_FALSE(h->object("Leo").activeSelf()) << "chain step 6 ran without a second allow";
  h->call("Manager#GameManager.allow");
  h->runFor(15);

  std::vector<Step> table = houseUntilFirstFreeze();
  table.insert(table.begin(), {early, "timescale 1"});
  table = join(join(table, {{5.5, "timescale 1"}, {5.5, "timescale 1"}}), houseBetweenFreezes());
  table = join(join(table, {{17.7, "timescale 1"}}), houseAfterSecondFreeze());
  expectTimeline(visit(h->events(), sceneIndex(kHouse)), table, dt);
}

// Where the tweens leave things at the moments the tables name: a move's end is its way
// point's position, a rotation's end its Euler angles; the mother glides the last 0.5 s of
// her first move with "walk" already cleared.
TEST(OpeningHouse, MovesAndTurnsEndExactlyOnTheirTargets) {
  auto h = houseScene();
  const double dt = 1.0 / 60;
  auto at = [&](double clock) { play(*h, dt, 0.5, 0.5, clock); };
  auto pos = [&](const char* path) { return h->object(path).position(); };
  auto sameRotation = [](Quat a, Vec3 euler) { return std::abs(glm::dot(a, eulerToQuat(euler))) > 1 - 1e-6f; };

  at(12.3);
  EXPECT_FALSE(h->component<AnimationController>("Mom").getBool("walk"));
  EXPECT_GT(glm::distance(pos("Mom"), pos("Points/ByTheDoor")), 1e-3f) << "her move ends at 12.7, not 12.2";
  at(12.75);
  EXPECT_EQ(pos("Mom"), pos("Points/ByTheDoor"));
  at(13.25);
  EXPECT_TRUE(sameRotation(h->object("FrontDoor").rotation(), {0, -90, 0}));
  at(15.75);
  EXPECT_EQ(pos("Mom"), pos("Points/Outside"));
  EXPECT_TRUE(sameRotation(h->object("FrontDoor").rotation(), {0, 0, 0}));
  at(26.25);
  EXPECT_TRUE(sameRotation(h->object("FrontDoor").rotation(), {0, 90, 0}));
  at(28.25);
  EXPECT_EQ(pos("Leo"), pos("Points/Inside"));
}

// Step 8: the paper leaves the nanny's hand where it is, then falls under gravity.
TEST(OpeningHouse, TheNannysPaperIsLetGoInPlaceAndFalls) {
  auto h = houseScene();
  const double dt = 1.0 / 60;
  play(*h, dt, 0.5, 0.5, 18.2 - 1.5 * dt);
  SceneObject& paper = h->object("Nanny/Rig/ArmR/Hand/NannyPaper");
  PhysicsBody& body = paper.requireComponent<PhysicsBody>();
  EXPECT_TRUE(body.isKinematic);
  EXPECT_FALSE(body.useGravity);
  const Vec3 held = paper.position();
  runUntil(*h, [&] { return h->engine().sceneTime() >= 18.2; }, dt, 1);
  ASSERT_EQ(paper.parent(), nullptr);
  EXPECT_LT(glm::distance(paper.position(), held), 0.05f) << "it should leave the hand where it was";
  EXPECT_FALSE(body.isKinematic);
  EXPECT_TRUE(body.useGravity);
  h->runFor(0.5, dt);
  EXPECT_LT(paper.position().y, held.y - 0.2f);
}

// A reference the scene took away at run time ends that link of the chain with an error line
// naming the script and the field; the rest of the scene goes on, and nothing crashes.
TEST(OpeningHouse, ADoorDestroyedBeforeItTurnsEndsTheChainWithAnErrorLine) {
  auto h = houseScene();
  const double dt = 1.0 / 60;
  play(*h, dt, 0.5, 0.5, 12.5);
  h->scene().destroy(h->object("FrontDoor"));
  play(*h, dt, 0.5, 0.5, 40);
  std::vector<std::string> errors = h->logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "GameManager on Manager: tween rotate: 'door' is not set or refers to a destroyed object; "
                       "the tween is not started");
  EXPECT_EQ(h->engine().scene().index(), sceneIndex(kHouse)) << "without the chain nothing loads scene 1";
  EXPECT_TRUE(h->object("Cameras/Entrance").activeSelf()) << "the sequence went on to its end";
}

}  // namespace
