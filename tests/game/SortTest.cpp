// The sorting puzzle: a tap's slide and drop, the count 1.5 s later, the gathering of every
// three of a kind into its slots, a fourth while three gather, taps after and before the
// drop, tags it does not know, a missing manager, and the slot table the loader needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/physics/PhysicsBody.h"
#include "game/puzzles/ListManager.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// Twelve slot holders of three slots; kind n's slot i at (10 n, 5 + i, 0), turned 90°.
// Objects on a shelf at height 1 (Low at -0.1 exactly, Under just below it).
std::string sortScene(int holders = 12, int slotsOfFirst = 3, bool manager = true) {
  std::string list, holderObjects;
  for (int n = 1; n <= holders; ++n) {
    list += std::string(n > 1 ? ", " : "") + "\"Slots/H" + std::to_string(n) + "\"";
    holderObjects += std::string(n > 1 ? ", " : "") + R"({"name": "H)" + std::to_string(n) +
                     R"(", "position": [)" + std::to_string(10 * n) + R"(, 5, 0], "children": [)";
    const int slots = n == 1 ? slotsOfFirst : 3;
    for (int i = 0; i < slots; ++i)
      holderObjects += std::string(i ? ", " : "") + R"({"name": "S)" + std::to_string(i) +
                       R"(", "position": [0, )" + std::to_string(i) + R"(, 0], "rotation": [0, 90, 0]})";
    holderObjects += "]}";
  }
  std::string objects;
  auto item = [&](const std::string& name, const std::string& tag, float x, float y) {
    objects += std::string(objects.empty() ? "" : ", ") + R"({"name": ")" + name + R"(", "tag": ")" + tag +
               R"(", "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
               R"(, 0], "scale": [0.5, 0.5, 0.5], "components": [)" +
               (manager ? R"({"type": "ObjectClic", "listManager": "Manager"})" : R"({"type": "ObjectClic"})") +
               R"(, {"type": "BoxCollider"}, {"type": "PhysicsBody"}]})";
  };
  item("A1", "Tag2", 0, 1);
  item("A2", "Tag2", 2, 1);
  item("A3", "Tag2", 4, 1);
  item("A4", "Tag2", 6, 1);
  item("B1", "Tag12", 8, 1);
  item("B2", "Tag12", 8, 3);
  item("B3", "Tag12", 8, 5);
  item("X", "Shelf", 10, 1);
  item("Low", "Tag3", 12, -0.1f);
  item("Under", "Tag3", 14, -0.11f);
  return R"({"objects": [
    {"name": "Manager", "components": [{"type": "ListManager", "positionList": [)" + list + R"(]}]},
    {"name": "Slots", "children": [)" + holderObjects + R"(]},
    {"name": "Shelf", "children": [)" + objects + R"(]}]})";
}

class Sort : public ::testing::TestWithParam<double> {
 protected:
  Sort() : h({sortScene()}) { h.frames(1, dt()); }
  double dt() const { return GetParam(); }
  ListManager& manager() { return h.component<ListManager>("Manager"); }
  SceneObject& o(const std::string& n) { return h.object("Shelf/" + n); }
  void tap(const std::string& n) { h.engine().tap(o(n)); }
  size_t tweens(const std::string& n, const std::string& kind) {
    size_t count = 0;
    for (const auto& e : h.events("tween"))
      count += e.str("obj") == "Shelf/" + n && e.str("kind") == kind && e.str("phase") == "start";
    return count;
  }
  SceneHarness h;
};

TEST_P(Sort, ATapSlidesForwardDropsAndIsCountedOneAndAHalfSecondsLater) {
  tap("A1");
  EXPECT_EQ(tweens("A1", "moveZ"), 1u);
  EXPECT_TRUE(o("A1").getComponent<PhysicsBody>()->isKinematic);
  h.runFor(0.5, dt());
  EXPECT_NEAR(o("A1").position().z, -6.3f, 1e-5);
  const PhysicsBody& body = *o("A1").getComponent<PhysicsBody>();
  EXPECT_FALSE(body.isKinematic);
  EXPECT_TRUE(body.useGravity);
  h.runFor(0.95, dt());
  EXPECT_TRUE(manager().list2.empty());
  h.runFor(0.1, dt());
  ASSERT_EQ(manager().list2.size(), 1u);
  EXPECT_EQ(manager().list2[0].tryGet(), &o("A1"));
}

TEST_P(Sort, ThreeOfAKindSwellFlyAndSettleInTheirSlotsAndLeaveTheCount) {
  for (const char* n : {"A1", "A2", "A3"}) {
    tap(n);
    h.runFor(0.3, dt());
  }
  h.runFor(1.25, dt());  // the third (tapped at 0.6 s) is counted 1.5 s after its tap
  EXPECT_EQ(manager().list2.size(), 3u);
  for (const char* n : {"A1", "A2", "A3"}) EXPECT_EQ(tweens(n, "scale"), 1u) << n;
  h.runFor(2.1, dt());
  const char* names[] = {"A1", "A2", "A3"};
  for (int i = 0; i < 3; ++i) {
    SceneObject& a = o(names[i]);
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(a.position(), Vec3(20, 5 + i, 0));  // kind 2's holder, slot i
    EXPECT_NEAR(angleBetween(a.rotation(), eulerToQuat({0, 90, 0})), 0.0f, 1e-3);
    EXPECT_NEAR(a.localScale().x, 0.5f, 1e-5);  // back to its rest scale
    EXPECT_TRUE(a.getComponent<PhysicsBody>()->isKinematic);
    EXPECT_EQ(tweens(names[i], "move"), 1u);
    EXPECT_EQ(tweens(names[i], "rotateTo"), 1u);
  }
  EXPECT_TRUE(manager().list2.empty());
}

TEST_P(Sort, AFourthCountedWhileThreeGatherWaitsForTheNextThree) {
  for (const char* n : {"A1", "A2", "A3"}) {
    tap(n);
    h.runFor(0.1, dt());
  }
  h.runFor(1.3, dt());  // the three are counted and swell
  tap("A4");
  h.runFor(1.55, dt());
  EXPECT_EQ(manager().list2.size(), 4u);  // four: nothing starts for the fourth
  EXPECT_EQ(tweens("A4", "scale"), 0u);
  h.runFor(1, dt());
  ASSERT_EQ(manager().list2.size(), 1u);  // the three settled and left
  EXPECT_EQ(manager().list2[0].tryGet(), &o("A4"));
  EXPECT_EQ(tweens("A4", "scale"), 0u);  // a list of one gathers nothing
}

TEST_P(Sort, AKindGathersWhileAnotherIsInFlight) {
  for (const char* n : {"A1", "A2", "A3"}) tap(n);
  h.runFor(2.0, dt());  // kind 2 counted at 1.5 s: swelling, about to fly
  for (const char* n : {"B1", "B2", "B3"}) tap(n);
  h.runFor(1.6, dt());  // kind 2 in flight when kind 12 is counted
  EXPECT_EQ(manager().list12.size(), 3u);
  h.runFor(2.1, dt());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o("A" + std::to_string(i + 1)).position(), Vec3(20, 5 + i, 0));
    EXPECT_EQ(o("B" + std::to_string(i + 1)).position(), Vec3(120, 5 + i, 0));
  }
  EXPECT_TRUE(manager().list2.empty());
  EXPECT_TRUE(manager().list12.empty());
}

TEST_P(Sort, KindsGatherOnTheirOwnAndTapsAfterOrBeforeTheDropFollowTheHeightRule) {
  // Tapped again before it fell below -0.1: two drops, counted twice.
  tap("B1");
  h.frames(2, dt());
  tap("B1");
  h.runFor(1.6, dt());
  EXPECT_EQ(manager().list12.size(), 2u);
  // Tapped again once it has dropped: it slides again and is not counted again.
  h.runFor(2, dt());
  ASSERT_LT(o("B1").position().y, -0.1f);
  tap("B1");
  EXPECT_EQ(tweens("B1", "moveZ"), 3u);
  h.runFor(2, dt());
  EXPECT_EQ(manager().list12.size(), 2u);
  EXPECT_TRUE(manager().list2.empty());
  // At -0.1 exactly it still drops; just below it, it only slides.
  tap("Low");
  tap("Under");
  h.runFor(1.6, dt());
  ASSERT_EQ(manager().list3.size(), 1u);
  EXPECT_EQ(manager().list3[0].tryGet(), &o("Low"));
  EXPECT_TRUE(o("Under").getComponent<PhysicsBody>()->isKinematic);
  EXPECT_EQ(tweens("Under", "moveZ"), 1u);
}

TEST_P(Sort, ATagOutsideTheTwelveIsWarnedAboutAndNotCounted) {
  tap("X");
  h.runFor(1.6, dt());
  EXPECT_EQ(h.logLines("warning"), std::vector<std::string>{"Object tag not recognized: Shelf"});
  EXPECT_FALSE(o("X").getComponent<PhysicsBody>()->isKinematic);  // it dropped all the same
}

INSTANTIATE_TEST_SUITE_P(Fps, Sort, ::testing::Values(1.0 / 60, 1.0 / 30));

TEST(SortScene, WithoutAManagerATapLogsAnErrorAndNothingMoves) {
  SceneHarness h({sortScene(12, 3, false)});
  h.frames(1);
  const Vec3 before = h.object("Shelf/A1").position();
  h.engine().tap(h.object("Shelf/A1"));
  h.runFor(2);
  EXPECT_EQ(h.logLines("error"), std::vector<std::string>{"ListManager not found!"});
  EXPECT_EQ(h.object("Shelf/A1").position(), before);
}

TEST(SortScene, ASlotTableOfFewerThanTwelveHoldersOrAHolderOfTwoSlotsIsALoadError) {
  struct Case {
    std::string scene, want;
  };
  for (const Case& c : std::vector<Case>{
           {sortScene(11), ": Manager: ListManager.positionList: list too short: needs at least 12 entries, has 11"},
           {sortScene(12, 2), ": Manager: ListManager.positionList: entry 0 (Slots/H1, kind Tag1): a slot holder "
                              "needs at least 3 slots, has 2"}}) {
    SceneHarness h({R"({"objects": []})", c.scene});
    try {
      h.engine().scenes().validateAll();
      ADD_FAILURE() << "loaded";
    } catch (const LoadError& e) {
      ASSERT_EQ(e.messages().size(), 1u);
      EXPECT_NE(e.messages()[0].find(c.want), std::string::npos) << e.messages()[0];
    }
  }
}

}  // namespace
