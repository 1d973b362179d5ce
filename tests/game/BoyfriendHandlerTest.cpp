// Level 6's second way to lose: BoyfriendHandler loses the level unless the winning answer
// came first; l6's own GameOver does not ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/BoyfriendHandler.h"
#include "game/shell/l6.h"
#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// Serves both as the frame step and as the tolerance of the timing checks, so an event may be at
// most one frame off.
constexpr double kDt = 1.0 / 60.0;

const char* kBoyfriend = R"({"name": "Boyfriend", "components": [{"type": "BoyfriendHandler",
    "animator": "Sam#AnimationController", "p1": "Camera", "p2": "Girl", "le6": "Level#l6"}]})";

// Puts the level at index 1 and boots straight into it; fields is extra JSON for the l6 component.
// One second has already run on return, so tests measure from their own t0 or mark.
std::unique_ptr<SceneHarness> level6(const std::string& fields = "") {
  auto h = std::make_unique<SceneHarness>(
      std::vector<std::string>{level::empty("boot"), level::scene("l6", fields, kBoyfriend)},
      HarnessOptions{.boot = false});
  h->boot(1);
  h->runFor(1.0, kDt);
  return h;
}

TEST(BoyfriendHandler, GameOverBeforeTheWinningAnswerLosesTheLevel) {
  auto h = level6();
  EXPECT_EQ(BoyfriendHandler::IN.tryGet(), &h->component<BoyfriendHandler>("Boyfriend"));
  size_t mark = h->events().size();
  double t0 = h->engine().sceneTime();
  h->call("Boyfriend#BoyfriendHandler.GameOver");
  // Runs past the 10 s at which a win panel would appear, so a late one would break the timeline.
  h->runFor(12.0, kDt);
  level::expectTimeline(*h, mark, t0, {{"hide Canvas/Phone/Buttons3", 0}, {"show Canvas/Lose", 0}}, kDt);
  EXPECT_FALSE(h->component<l6>("Level").win);
}

class AfterTheWinningAnswer : public ::testing::TestWithParam<double> {};

// Covers the same moment as the answer, the wait for the panel, just before it at 9.9, and after
// it is already showing at 11.
INSTANTIATE_TEST_SUITE_P(BoyfriendHandler, AfterTheWinningAnswer, ::testing::Values(0.0, 3.0, 9.9, 11.0),
                         [](const auto& info) {
                           // Test names cannot hold a decimal point, so 9.9 becomes "At99Tenths".
                           return "At" + std::to_string(static_cast<int>(info.param * 10)) + "Tenths";
                         });

TEST_P(AfterTheWinningAnswer, GameOverChangesNothingAndTheWinPanelShowsAt10s) {
  auto h = level6();
  double t0 = h->engine().sceneTime();
  h->call("Level#l6.Chat1");
  EXPECT_TRUE(h->component<l6>("Level").win);
  h->runFor(GetParam(), kDt);
  h->call("Boyfriend#BoyfriendHandler.GameOver");
  // The two runs always add up to 12 s, which leaves 2 s after the panel is due.
  h->runFor(12.0 - GetParam(), kDt);
  EXPECT_FALSE(h->whenActive("Canvas/Lose").has_value());
  ASSERT_TRUE(h->whenActive("Canvas/Win").has_value());
  EXPECT_NEAR(*h->whenActive("Canvas/Win"), t0 + 10.0, kDt);
  EXPECT_TRUE(h->object("Canvas/Win").activeSelf());
}

TEST(BoyfriendHandler, WinSetInTheSceneDataAlreadyProtectsTheLevel) {
  // No answer is given here: the flag alone, read from the scene data, must hold off the loss.
  auto h = level6(R"("win": true)");
  size_t mark = h->events().size();
  h->call("Boyfriend#BoyfriendHandler.GameOver");
  h->runFor(1.0, kDt);
  // An empty list rules out any panel change, not only the lose panel.
  EXPECT_TRUE(level::visibleSince(*h, mark).empty());
  EXPECT_TRUE(h->object("Canvas/Phone/Buttons3").activeSelf());
}

TEST(BoyfriendHandler, Level6sOwnGameOverLosesEvenAfterTheWinningAnswer) {
  auto h = level6();
  double t0 = h->engine().sceneTime();
  h->call("Level#l6.Chat1");
  h->runFor(1.0, kDt);
  h->call("Level#l6.GameOver");
  // Brings the clock to t0 + 11, past the t0 + 10 at which the win panel would otherwise show.
  h->runFor(10.0, kDt);
  EXPECT_NEAR(*h->whenActive("Canvas/Lose"), t0 + 1.0, kDt);
  EXPECT_FALSE(h->object("Canvas/Phone/Buttons3").activeSelf());
  EXPECT_TRUE(h->component<l6>("Level").win);
  // The exchange goes on, but the loss stands: its win panel never shows.
  EXPECT_FALSE(h->whenActive("Canvas/Win").has_value());
}

}  // namespace
