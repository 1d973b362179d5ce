// The colour puzzle: selection by taps, a match's jump onto places of its colour, a
// mismatch's shake, the match counts' triggers, the secondary button, the start sequence,
// taps while a group jumps or an object is being destroyed, and the places the loader needs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/core/Errors.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Outline.h"
#include "game/puzzles/ObjectMover.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// Four red and three green objects held in the air; four red places far to the left, three
// green ones to the right, on a floor. `extra` is spliced into the mover's fields.
std::string collectScene(const std::string& extra = "") {
  std::string objects;
  auto item = [&](const std::string& name, const char* tag, float x, float y) {
    objects += R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "position": [)" + std::to_string(x) + ", " +
               std::to_string(y) + R"(, 0], "components": [{"type": "ObjectClickHandler"},
        {"type": "BoxCollider", "size": [0.5, 0.5, 0.5]}, {"type": "PhysicsBody", "useGravity": false, "isKinematic": true},
        {"type": "Outline", "enabled": false}]},)";
  };
  item("Red1", "red", 0, 0.5);
  item("Red2", "red", 1, 0.5);
  item("Red3", "red", 2, 0.5);
  item("Red4", "red", 3, 0.5);
  item("Green1", "green", 0, 2);
  item("Green2", "green", 1, 2);
  item("Green3", "green", 2, 2);
  objects.pop_back();
  return R"({"objects": [
    {"name": "Mover", "components": [{"type": "ObjectMover",
      "listOne": ["Places/R0", "Places/R1", "Places/R2", "Places/R3"],
      "listThree": ["Places/G0", "Places/G1", "Places/G2"],
      "anim": "Anim", "one": "One", "two": "Two", "parent": "Heap", "em": "Em")" +
         extra + R"(}]},
    {"name": "Anim", "components": [{"type": "AnimationController", "enabled": false}]},
    {"name": "One"}, {"name": "Two"}, {"name": "Em", "active": false},
    {"name": "Places", "children": [
      {"name": "R0", "position": [-10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
      {"name": "R1", "position": [-12, 0, 0]}, {"name": "R2", "position": [-14, 0, 0]},
      {"name": "R3", "position": [-17, 0, 0]},
      {"name": "G0", "position": [10, 0, 0]}, {"name": "G1", "position": [12, 0, 0]},
      {"name": "G2", "position": [14, 0, 0]}]},
    {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [60, 0.5, 10]}]},
    {"name": "Heap", "children": [)" +
         objects + R"(]}]})";
}

// Presses the secondary button in the input phase of the next `pending` frames.
class SecondaryPress : public InputSource {
 public:
  int pending = 0;
  void apply(Engine& engine) override {
    if (pending > 0) {
      --pending;
      engine.input().pointerEvent(1, true, {100, 100});
    }
  }
};

class Collect : public ::testing::TestWithParam<double> {
 protected:
  explicit Collect(const std::string& extra = "") : h({collectScene(extra)}) { h.frames(1, dt()); }
  double dt() const { return GetParam(); }
  ObjectMover& mover() { return h.component<ObjectMover>("Mover"); }
  SceneObject& o(const std::string& name) { return h.object("Heap/" + name); }
  void tap(const std::string& name) { h.engine().tap(o(name)); }
  void taps(std::initializer_list<const char*> names, double gap = 0.1) {
    for (const char* n : names) {
      tap(n);
      h.runFor(gap, dt());
    }
  }
  // Local scale tweens started on an object, by their target scale's x.
  std::vector<double> scaleTweens(const std::string& name) {
    std::vector<double> out;
    for (const auto& e : h.events("tween"))
      if (e.str("obj") == "Heap/" + name && e.str("kind") == "scale" && e.str("phase") == "start")
        out.push_back(e.doc->operator[]("to")[0].GetDouble());
    return out;
  }
  std::vector<std::string> triggers() {
    std::vector<std::string> out;
    for (const auto& e : h.events("trigger")) out.push_back(e.str("name"));
    return out;
  }
  SceneHarness h;
};

TEST_P(Collect, ATapSelectsAtOnceAndASecondTapOfTheSameObjectChangesNothing) {
  tap("Red1");
  EXPECT_TRUE(o("Red1").getComponent<Outline>()->enabled());
  EXPECT_EQ(scaleTweens("Red1"), std::vector<double>{1.1});
  o("Red1").getComponent<Outline>()->setEnabled(false);
  h.runFor(0.5, dt());
  EXPECT_NEAR(o("Red1").localScale().x, 1.1f, 1e-5);
  tap("Red1");
  EXPECT_EQ(scaleTweens("Red1").size(), 1u);  // still one selection, one scale tween
  EXPECT_TRUE(o("Red1").getComponent<Outline>()->enabled());  // the outline shows again
}

TEST_P(Collect, AMatchJumpsInArcsOntoTheNearestFreePlacesOfTheFirstTwosColour) {
  // The first two are red, the third green: all three go to red places.
  taps({"Red2", "Red1"});
  tap("Green3");
  // Green3 flies from (2, 2) to R2 (-14, 0): x moves linearly with t, y rises 4h(t - t²)
  // above the straight line, 2 units at t 0.5.
  const double jumpStart = h.engine().sceneTime();
  float highest = 0.0f;
  bool landed = false;
  while (!landed && h.engine().sceneTime() < jumpStart + 1.2) {
    const Vec3 p = o("Green3").position();
    const float t = (p.x - 2.0f) / (-14.0f - 2.0f);
    if (t < 1.0f) {
      EXPECT_NEAR(p.y - (2.0f - 2.0f * t), 4.0f * 2.0f * (t - t * t), 1e-3f) << "t " << t;
      highest = std::max(highest, p.y - (2.0f - 2.0f * t));
    }
    h.frames(1, dt());
    EXPECT_FALSE(o("Green3").getComponent<Outline>()->enabled());
    // Greedy in tap order: Red2 (x 1) takes R0 (x -10), Red1 then R1, Green3 R2.
    landed = o("Red2").position() == Vec3(-10, 0, 0) && o("Red1").position() == Vec3(-12, 0, 0) &&
             o("Green3").position() == Vec3(-14, 0, 0);
  }
  EXPECT_TRUE(landed);
  // The jump starts in the frame after the third tap and lasts 1 s (to within a frame).
  EXPECT_GE(h.engine().sceneTime() - jumpStart, 1.0 + dt() - 1e-6);
  EXPECT_LE(h.engine().sceneTime() - jumpStart, 1.0 + 2 * dt() + 1e-6);
  EXPECT_NEAR(highest, 2.0f, 0.01f);
  // Each takes the rotation and scale of the place nearest to where it was at the end, then
  // shrinks by the selection's factor.
  EXPECT_NEAR(angleBetween(o("Red2").rotation(), eulerToQuat({0, 90, 0})), 0.0f, 1e-3);
  h.runFor(0.3, dt());
  EXPECT_NEAR(o("Red2").localScale().x, 2.0f / 1.1f, 1e-4);
  EXPECT_NEAR(o("Red1").localScale().x, 1.0f / 1.1f, 1e-4);
  EXPECT_EQ(mover().value, 1);
  PhysicsBody& body = *o("Red1").getComponent<PhysicsBody>();
  EXPECT_TRUE(body.useGravity);
  EXPECT_FALSE(body.isKinematic);
  // Landed on the floor beneath the places, they stay there.
  h.runFor(1, dt());
  EXPECT_LT(glm::distance(o("Red1").position(), Vec3(-12, 0, 0)), 0.05f);
}

// True when, within `seconds`, a frame ends with every named object exactly at its point
// (a jump's landing writes the place's position before physics moves anything).
bool landsAt(Collect& c, SceneHarness& h, std::vector<std::pair<const char*, Vec3>> where, double seconds,
             double dt) {
  const double until = h.engine().sceneTime() + seconds;
  while (h.engine().sceneTime() < until) {
    h.frames(1, dt);
    bool all = true;
    for (auto& [n, p] : where) all &= h.object(std::string("Heap/") + n).position() == p;
    if (all) return true;
  }
  (void)c;
  return false;
}

TEST_P(Collect, TwoMatchesOfOneColourEachTakeThePlacesNearestTheirStart) {
  taps({"Red1", "Red2", "Red3"}, 0.02);
  EXPECT_TRUE(landsAt(*this, h, {{"Red1", {-10, 0, 0}}, {"Red2", {-12, 0, 0}}, {"Red3", {-14, 0, 0}}}, 1.5, dt()));
  h.runFor(2.5, dt());
  // The places are claimed afresh for each group: Red4 (x 3) takes R0, where Red1 sits, and
  // Red3 and Red2 the places they already sit on.
  taps({"Red4", "Red3", "Red2"}, 0.02);
  EXPECT_TRUE(landsAt(*this, h, {{"Red4", {-10, 0, 0}}, {"Red3", {-14, 0, 0}}, {"Red2", {-12, 0, 0}}}, 1.5, dt()));
  EXPECT_EQ(mover().value, 2);
}

TEST_P(Collect, AMismatchShakesTheFirstTwoThenReleasesAllThreeWithTheirOutlinesOn) {
  const Vec3 p0 = o("Red1").position(), p1 = o("Green1").position(), p2 = o("Red2").position();
  taps({"Red1", "Green1"});
  tap("Red2");
  const double t0 = h.engine().sceneTime();
  bool moved = false;
  while (h.engine().sceneTime() < t0 + 0.2 - 1e-6) {
    for (auto [name, p] : {std::pair{"Red1", p0}, std::pair{"Green1", p1}}) {
      const Vec3 d = o(name).position() - p;
      EXPECT_LE(glm::length(Vec2(d.x, d.y)), 0.1f + 1e-5f) << name;
      EXPECT_EQ(d.z, 0.0f);
      moved |= glm::length(d) > 1e-4f;
    }
    EXPECT_EQ(o("Red2").position(), p2);  // the third does not shake
    h.frames(1, dt());
  }
  EXPECT_TRUE(moved);
  h.frames(1, dt());
  EXPECT_EQ(o("Red1").position(), p0);
  EXPECT_EQ(o("Green1").position(), p1);
  h.runFor(0.3, dt());
  for (const char* n : {"Red1", "Green1", "Red2"}) {
    EXPECT_EQ(scaleTweens(n).size(), 2u) << n;  // up, then down
    EXPECT_NEAR(o(n).localScale().x, 1.0f, 1e-5) << n;
    EXPECT_TRUE(o(n).getComponent<Outline>()->enabled()) << n;
  }
  EXPECT_EQ(mover().value, 0);
  // The selection is empty again: a new group of three matches.
  taps({"Green2", "Green3", "Green1"});
  h.runFor(1.5, dt());
  EXPECT_EQ(mover().value, 1);
}

TEST_P(Collect, AFourthTapDuringAShakeLetsItFinishAndReleasesAllFour) {
  taps({"Red1", "Green1"});
  tap("Red2");
  h.frames(2, dt());
  tap("Green2");
  h.runFor(0.5, dt());
  for (const char* n : {"Red1", "Green1", "Red2", "Green2"}) EXPECT_EQ(scaleTweens(n).size(), 2u) << n;
  for (const char* n : {"Red1", "Green1", "Red2"}) EXPECT_NEAR(o(n).localScale().x, 1.0f, 1e-5) << n;
  // The fourth was still growing when the shake ended: it shrinks from where it was.
  EXPECT_LT(o("Green2").localScale().x, 1.0f);
  EXPECT_EQ(mover().value, 0);
}

TEST_P(Collect, MatchCountsOneFourAndTwentyFiveFireTheirTriggersTwoSecondsAfterTheLanding) {
  struct Case {
    int before;
    std::vector<std::string> want;
  };
  for (const Case& c : std::vector<Case>{{0, {"cool"}}, {1, {}}, {3, {"exit"}}, {24, {"win"}}, {25, {}}}) {
    SCOPED_TRACE(c.before);
    SceneHarness s({collectScene()});
    s.frames(1, dt());
    s.component<ObjectMover>("Mover").value = c.before;
    for (const char* n : {"Red1", "Red2", "Red3"}) {
      s.engine().tap(s.object(std::string("Heap/") + n));
      s.runFor(0.1, dt());
    }
    // The jump starts the frame after the third tap and lasts 1 s; the result sequence starts
    // the frame after the landing.
    const double landed = s.engine().sceneTime() - 0.1 + 1.0 + 2 * dt();
    s.runFor(4, dt());
    EXPECT_EQ(s.component<ObjectMover>("Mover").value, c.before + 1);
    std::vector<std::string> fired;
    for (const auto& e : s.events("trigger")) {
      fired.push_back(e.str("name"));
      EXPECT_NEAR(e.st, landed + 2, 2 * dt());
    }
    EXPECT_EQ(fired, c.want);
  }
}

TEST_P(Collect, TheSecondaryButtonFiresExitWithNoMatchYetAndWinEveryTimeAfter) {
  SecondaryPress press;
  h.engine().setInputSource(&press);
  press.pending = 1;
  h.frames(2, dt());
  EXPECT_EQ(mover().value, 1);
  press.pending = 2;
  h.frames(3, dt());
  EXPECT_EQ(triggers(), (std::vector<std::string>{"exit", "win", "win"}));
  EXPECT_EQ(mover().value, 1);
}

TEST_P(Collect, TheStartSequenceTunesTheHeapsBodiesAndSwitchesItsObjects) {
  h.runFor(2.05, dt());
  EXPECT_EQ(o("Red1").getComponent<PhysicsBody>()->mass, 2.0f);
  EXPECT_EQ(o("Red1").getComponent<PhysicsBody>()->angularDrag, 0.0f);
  h.runFor(7, dt());
  EXPECT_NEAR(*h.when("enabled", "obj", "Anim"), 3.0, dt());
  EXPECT_NEAR(*h.whenActive("Em"), 3.0, dt());
  EXPECT_NEAR(*h.whenActive("One", false), 4.5, dt());
  EXPECT_NEAR(*h.whenActive("Two", false), 6.5, dt());
}

TEST_P(Collect, TapsWhileAGroupJumpsWaitAndFormTheNextSelection) {
  taps({"Red1", "Red2"});
  tap("Red3");
  h.runFor(0.3, dt());
  taps({"Green1", "Green2"}, 0.05);
  EXPECT_TRUE(scaleTweens("Green1").empty());  // kept, not yet selected
  tap("Green3");
  h.runFor(2, dt());
  EXPECT_LT(glm::distance(o("Red3").position(), Vec3(-14, 0, 0)), 0.05f);  // the first jump was not disturbed
  EXPECT_EQ(scaleTweens("Green1").size(), 2u);  // selected after it, then jumped
  EXPECT_LT(glm::distance(o("Green1").position(), Vec3(10, 0, 0)), 0.05f);
  EXPECT_EQ(mover().value, 2);
}

TEST_P(Collect, ATapOnAnObjectBeingDestroyedDoesNothing) {
  h.scene().destroy(o("Red1"));
  tap("Red1");
  EXPECT_TRUE(scaleTweens("Red1").empty());
  h.frames(2, dt());
  taps({"Red2", "Red3", "Red4"});
  h.runFor(1.5, dt());
  EXPECT_EQ(mover().value, 1);
}

INSTANTIATE_TEST_SUITE_P(Fps, Collect, ::testing::Values(1.0 / 60, 1.0 / 30));

TEST(CollectScene, AColourInUseWithFewerThanThreePlacesIsALoadErrorNamingTheList) {
  std::string scene = collectScene();
  const std::string three = R"(["Places/G0", "Places/G1", "Places/G2"])";
  scene.replace(scene.find(three), three.size(), R"(["Places/G0", "Places/G1"])");
  SceneHarness h({R"({"objects": []})", scene});
  try {
    h.engine().scenes().validateAll();
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    ASSERT_EQ(e.messages().size(), 1u);
    EXPECT_NE(e.messages()[0].find(": Mover: ObjectMover.listThree: list too short: colour \"green\" is worn by 3 "
                                   "tappable objects and needs at least 3 places, has 2"),
              std::string::npos)
        << e.messages()[0];
  }
  // Colours no tappable object wears need no places.
  SceneHarness fine({collectScene()});
  EXPECT_NO_THROW(fine.engine().scenes().validateAll());
}

}  // namespace
