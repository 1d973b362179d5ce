// The chase scene's two replays through the built executable, at 60, 30 and 20 frames a second:
// across the room with a trip and a walk to the nearest obstacle to the win panel; seen by
// the guard's cone to the lose panel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

struct ChaseRun {
  test::RunResult result;
  std::vector<test::TraceEvent> events;
  std::vector<const test::TraceEvent*> of(const std::string& ev, const std::string& obj = "") const {
    std::vector<const test::TraceEvent*> out;
    for (const auto& e : events)
      if (e.ev == ev && (obj.empty() || (e.has("obj") && e.str("obj") == obj))) out.push_back(&e);
    return out;
  }
  std::vector<std::string> infoLines() const {
    std::vector<std::string> out;
    for (const auto* e : of("log"))
      if (e->str("level") == "info" && e->str("msg").rfind("publisher", 0) != 0) out.push_back(e->str("msg"));
    return out;
  }
};

ChaseRun play(const std::string& replay, double dt) {
  test::TempDir dir;
  ChaseRun r;
  r.result = test::runTapstory("--headless --replay assets/replays/" + replay + " --dt " + std::to_string(dt) +
                                   " --trace '" + (dir / "t.jsonl") + "'",
                               test::sourcePath(""));
  r.events = test::readTraceFile(dir / "t.jsonl");
  return r;
}

class ChaseReplay : public testing::TestWithParam<double> {};

TEST_P(ChaseReplay, CrossesTheRoomTripsOnceWalksToTheNearestObstacleAndWins) {
  const double dt = GetParam();
  const ChaseRun r = play("chase.json", dt);
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  for (const auto* e : r.of("log")) EXPECT_NE(e->str("level"), "error") << e->str("msg");
  int sticks = 0;
  for (const auto* e : r.of("input")) sticks += e->str("kind") == "stick";
  EXPECT_EQ(sticks, 6);

  // One trip over an obstacle: the contact, the fall, the obstacle gone.
  std::vector<std::string> tripped;
  for (const auto* e : r.of("contact", "Player"))
    if (e->flag("on") && e->str("other").rfind("Things/", 0) == 0) tripped.push_back(e->str("other"));
  EXPECT_EQ(tripped, std::vector<std::string>{"Things/Stool"});
  const auto laughs = r.of("bool", "Guard");
  ASSERT_EQ(laughs.size(), 2u);
  EXPECT_TRUE(laughs[0]->flag("on"));
  EXPECT_FALSE(laughs[1]->flag("on"));
  EXPECT_NEAR(laughs[1]->st - laughs[0]->st, 3.0, dt + 1e-6);  // pauseDuration
  const auto* trip = r.of("contact", "Player").front();
  EXPECT_EQ(laughs[0]->f, trip->f);

  int walks = 0;
  for (const auto* e : r.of("input")) walks += e->str("kind") == "call" && e->str("op") == "Player#Playermove.MoveToNearestObstacle";
  EXPECT_EQ(walks, 1);
  EXPECT_TRUE(r.infoLines().empty());  // never seen

  const auto win = r.of("active", "Canvas/Win");
  ASSERT_EQ(win.size(), 1u);
  EXPECT_TRUE(win[0]->flag("on"));
  EXPECT_TRUE(r.of("active", "Canvas/Lose").empty());
  // Continue goes on in the build: to the scene after the chase, or to 1 from the last one.
  const int count = static_cast<int>(SceneManager::readBuildFile(test::sourcePath("assets/build.json")).size());
  std::vector<int> loads;
  for (const auto* e : r.of("load")) loads.push_back(static_cast<int>(e->num("scene")));
  EXPECT_EQ(loads, (std::vector<int>{0, 15, 15 + 1 < count ? 16 : 1}));
}

TEST_P(ChaseReplay, SeenByTheConeLogsTheDetectionOnceAndLosesSayingSo) {
  const ChaseRun r = play("chase-caught.json", GetParam());
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  EXPECT_EQ(r.infoLines(), (std::vector<std::string>{"Caught", "Detected object: Player"}));
  const auto lose = r.of("active", "Canvas/Lose");
  ASSERT_EQ(lose.size(), 1u);
  EXPECT_TRUE(r.of("active", "Canvas/Win").empty());
  // The panel says it was the cone, not a fall: its line is replaced before it shows.
  const auto reason = r.of("text", "Canvas/Lose/Message");
  ASSERT_EQ(reason.size(), 1u);
  EXPECT_LT(reason[0]->f, lose[0]->f);
  EXPECT_NE(reason[0]->str("text").find("saw you"), std::string::npos);
  std::vector<int> loads;
  for (const auto* e : r.of("load")) loads.push_back(static_cast<int>(e->num("scene")));
  EXPECT_EQ(loads, (std::vector<int>{0, 15, 15}));  // Retry
}

INSTANTIATE_TEST_SUITE_P(Chase, ChaseReplay, testing::Values(1.0 / 60, 1.0 / 30, 1.0 / 20),
                         [](const auto& info) { return "At" + std::to_string(static_cast<int>(std::lround(1.0 / info.param))); });

}  // namespace
}  // namespace ts
