// The puzzle scenes' level controller: the level badge, the win panel once, points towards a
// goal, and Continue from the scene's own index whatever the store says.
#include <gtest/gtest.h>

#include "game/shell/MiniGameLevel.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

const char* kEmpty = R"({"objects": []})";
const char* kLevel = R"({"objects": [
  {"name": "Level", "components": [{"type": "MiniGameLevel", "winOb": "Canvas/Win", "leveltxt": "Canvas/LevelText",
    "scoretxt": "Canvas/Score", "goal": 3}]},
  {"name": "Canvas", "children": [
    {"name": "LevelText", "components": [{"type": "ScreenRect"}, {"type": "ScreenText"}]},
    {"name": "Score", "components": [{"type": "ScreenRect"}, {"type": "ScreenText"}]},
    {"name": "Win", "active": false}]}]})";

std::vector<std::string> texts(const SceneHarness& h, const std::string& obj) {
  std::vector<std::string> out;
  for (const auto& e : h.events("text"))
    if (e.str("obj") == obj) out.push_back(e.str("text"));
  return out;
}

TEST(MiniGameLevel, PointsReachingTheGoalShowTheWinPanelOnceAfterItsDelay) {
  SceneHarness h({kEmpty, kLevel}, HarnessOptions{.store = ProgressStore::inMemory(), .boot = false});
  h.engine().store().setInt("LNo", 9);
  h.engine().store().setInt("ScNo", 0);  // stale: the level continues from its own index
  h.boot(1);
  h.frames(1);
  EXPECT_EQ(texts(h, "Canvas/LevelText"), std::vector<std::string>{"LEVEL 9"});
  for (int i = 0; i < 2; ++i) h.call("Level#MiniGameLevel.AddPoint");
  h.runFor(3);
  EXPECT_FALSE(h.whenActive("Canvas/Win"));
  const double third = h.engine().sceneTime();
  h.call("Level#MiniGameLevel.AddPoint");
  h.call("Level#MiniGameLevel.AddPoint");  // past the goal: counted, not shown, no second panel
  h.call("Level#MiniGameLevel.GameWin");
  h.runFor(2);
  ASSERT_TRUE(h.whenActive("Canvas/Win"));
  EXPECT_NEAR(*h.whenActive("Canvas/Win"), third + 1.5, h.dt());
  EXPECT_EQ(h.events("active").size(), 1u);
  EXPECT_EQ(texts(h, "Canvas/Score"),
            (std::vector<std::string>{"0 / 3", "1 / 3", "2 / 3", "3 / 3"}));
  EXPECT_EQ(h.component<MiniGameLevel>("Level").points(), 4);

  h.call("Level#MiniGameLevel.Continue");
  h.frames(1);
  EXPECT_EQ(h.loads(), (std::vector<int>{1, 1}));  // the last scene of the build: back to 1
  EXPECT_EQ(h.engine().store().getInt("LNo", 0), 10);
  EXPECT_EQ(h.engine().store().getInt("ScNo", 0), 1);
}

TEST(MiniGameLevel, ContinueGoesToTheSceneAfterItsOwn) {
  SceneHarness h({kEmpty, kLevel, kEmpty}, HarnessOptions{.store = ProgressStore::inMemory(), .boot = false});
  h.engine().store().setInt("ScNo", 7);
  h.boot(1);
  h.frames(1);
  h.call("Level#MiniGameLevel.Continue");
  h.frames(1);
  EXPECT_EQ(h.loads(), (std::vector<int>{1, 2}));
  EXPECT_EQ(h.engine().store().getInt("ScNo", 0), 2);
}

}  // namespace
