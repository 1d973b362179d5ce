// The item dropper: two drops at its interval and 7 s more, items in list order at the drop
// point; a zero interval, one and three templates, an empty list, a negative interval.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// Builds the scene text. Both arguments are pasted in as raw JSON, so templates must be a complete
// list and interval a number. An empty interval leaves the field out, which lets the first two
// cases test the default of 5 s.
std::string dropper(const std::string& templates, const std::string& interval) {
  return R"({"objects": [
      {"name": "Baby", "components": [{"type": "Baby", "itemTemplates": )" + templates +
         (interval.empty() ? "" : R"(, "timeInterval": )" + interval) + R"(, "spawnPoint": "Drop"}]},
      {"name": "Drop", "position": [1, 3, -2], "rotation": [0, 45, 0]}],
    "templates": [{"name": "Ball"}, {"name": "Duck"}, {"name": "Cup"}]})";
}

struct Drop {
  std::string item;
  double at;
};

// Reads the drops back from the trace, so the order of the result is the order in which the spawns
// happened.
std::vector<Drop> drops(const SceneHarness& h) {
  std::vector<Drop> out;
  for (const TraceEvent& e : h.events("spawn")) out.push_back({e.str("template"), e.st});
  return out;
}

class DropperAt : public ::testing::TestWithParam<double> {};

TEST_P(DropperAt, DropsTwiceAtTheIntervalAndSevenSecondsMoreInListOrder) {
  const double dt = GetParam();
  struct Case {
    const char* name;
    std::string templates, interval;
    std::vector<Drop> want;
  };
  // The gap between the drops is 7 s plus the interval again: the default gives 5, then 5 + 7 + 5
  // = 17, and interval 2 gives 2, then 2 + 7 + 2 = 11.
  const std::vector<Case> cases = {
      {"defaults, three items: the third never drops", R"(["@Ball", "@Duck", "@Cup"])", "",
       {{"Ball", 5}, {"Duck", 17}}},
      {"one item: both drops copy it", R"(["@Ball"])", "", {{"Ball", 5}, {"Ball", 17}}},
      {"interval 2", R"(["@Duck", "@Ball"])", "2", {{"Duck", 2}, {"Ball", 11}}},
      // The scene-start hook runs at the start of frame 1 (clock 0): the wait of 0 s lasts to
      // frame 2.
      {"interval 0: the next frame, then 7 s later", R"(["@Cup", "@Duck"])", "0",
       {{"Cup", 2 * dt}, {"Duck", 7 + 2 * dt}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneHarness h({dropper(c.templates, c.interval)});
    // Runs far past the last expected drop at 17 s, so a third one would show up in the count.
    h.runFor(40, dt);
    std::vector<Drop> got = drops(h);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
    // got.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].item, c.want[i].item);
      // A wait begun at time T resumes in the first frame at or after T + w.
      EXPECT_GE(got[i].at, c.want[i].at - 1e-6);
      // At 30 frames a second the drop due at 17 s may come up to, but not at, 17.033 s. The small
      // slack on the lower bound absorbs rounding in the summed clock.
      EXPECT_LT(got[i].at, c.want[i].at + dt);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fps, DropperAt, ::testing::Values(1.0 / 60, 1.0 / 30));

TEST(Dropper, ItemsLandAtTheDropPointWithItsRotationAndNoParent) {
  SceneHarness h({dropper(R"(["@Ball"])", "1")});
  // Past the first drop at 1 s and well before the second at 9 s, so exactly one Ball exists.
  h.runFor(1.1);
  // Baby, Drop and the new Ball, which as the latest root is last.
  ASSERT_EQ(h.scene().roots().size(), 3u);
  const SceneObject& ball = *h.scene().roots().back();
  EXPECT_EQ(ball.name(), "Ball");
  EXPECT_EQ(ball.parent(), nullptr);
  EXPECT_NEAR(glm::distance(ball.position(), Vec3(1, 3, -2)), 0.0f, 1e-5);
  EXPECT_NEAR(angleBetween(ball.rotation(), eulerToQuat({0, 45, 0})), 0.0f, 1e-3);
}

TEST(Dropper, AnEmptyListEndsTheDropsWithAnErrorLineAndANegativeIntervalIsALoadError) {
  SceneHarness h({dropper("[]", "1")});
  // Covers both drop times, 1 s and 9 s; a single error line therefore shows that the first
  // failure ends the sequence.
  h.runFor(20);
  EXPECT_TRUE(drops(h).empty());
  auto errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Baby on Baby: 'itemTemplates': index 0 is out of range"), std::string::npos)
      << errors[0];

  // The empty scene comes first so that the harness can be built outside the try block; the error
  // then has to come from validateAll.
  SceneHarness bad({R"({"objects": []})", dropper(R"(["@Ball"])", "-1")});
  try {
    bad.engine().scenes().validateAll();
    FAIL() << "a negative interval loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(e.messages().front().find(": Baby: Baby.timeInterval: must be at least 0, is -1"), std::string::npos)
        << e.messages().front();
  }
  SceneHarness nothing({R"({"objects": []})", dropper(R"(["@Nope"])", "1")});
  try {
    nothing.engine().scenes().validateAll();
    FAIL() << "a template reference to nothing loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(e.messages().front().find(": Baby: Baby.itemTemplates: entry 0: unknown template '@Nope'"),
              std::string::npos)
        << e.messages().front();
  }
}

}  // namespace
