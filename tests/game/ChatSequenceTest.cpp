// Each chat level's scripted exchange after the winning answer, step by step, at two frame
// rates: every change lands within one frame of its nominal time and nothing else changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;
using level::Expect;

namespace {

// One level's expected exchange. The tests boot a level, call its choice operation and compare the
// events recorded from then on with this timeline. The entries must stay in time order, because
// the last one's time decides how long the test runs.
struct ChatCase {
  // Used both to pick the scene and as the component name in "Level#L1.Chat1", so its exact
  // spelling matters, upper or lower case included.
  std::string cls;
  std::vector<Expect> timeline;  // seconds after the choice operation's call
};

const std::vector<ChatCase>& chatCases() {
  // Built on first use, so the test-name generator and the test bodies can both index it whichever
  // runs first.
  static const std::vector<ChatCase> cases = {
      {"L1",
       {{"hide Canvas/Phone/Buttons1", 0},
        {"play Camera ZoomIn", 0},
        {"show Canvas/Phone/chatbox2", 2},
        {"show Canvas/Phone/chatbox3", 3.3},
        {"show Canvas/Phone/vintu", 4.6},
        {"show Canvas/Win", 6.6}}},
      // Buttons3 stays shown while the camera zooms in.
      {"l2",
       {{"play Camera ZoomIn", 0},
        {"hide Canvas/Phone/Buttons3", 2},
        {"play Canvas/Phone/Screen TabChange", 2},
        {"play Camera ZoomOut", 4},
        {"hide Canvas/Phone/img", 6},
        {"hide Canvas/Phone/v2", 6},
        {"play Girl GetDown", 6},
        {"show Canvas/Win", 8}}},
      {"l3", {{"show Canvas/Phone/chatbox4", 0}, {"hide Canvas/Phone/Buttons2", 0}, {"show Canvas/Win", 1}}},
      {"l4",
       {{"play Camera ZoomIn", 0},
        {"sprite Canvas/Phone/Recent changed", 2},
        {"hide Canvas/Phone/Buttons3", 2},
        {"play Canvas/Phone/Screen TabChange", 2},
        {"play Camera ZoomOut", 4},
        {"hide Canvas/Phone/img", 5},
        {"hide Canvas/Phone/v2", 5},
        {"play Girl GetDown", 5},
        {"play Canvas/Phone/Screen TabChange2", 8},
        {"show Canvas/Phone/chatbox5", 10},
        {"show Canvas/Win", 12}}},
      {"l5",
       {{"play Camera ZoomIn", 0},
        {"hide Canvas/Phone/Buttons1", 0},
        {"show Canvas/Phone/chatbox2", 2},
        {"show Canvas/Phone/chatbox3", 3.5},
        {"show Canvas/Win", 5.5}}},
      {"l6",
       {{"hide Canvas/Phone/Buttons3", 0},
        {"play Camera ZoomIn", 0},
        {"hide Canvas/Phone/img", 2},
        {"play Canvas/Phone/Screen TabChange", 2},
        {"play Canvas/Phone/Screen TabChange2", 6},
        {"show Canvas/Phone/vintu", 6},
        {"play Camera ZoomOut", 8},
        {"show Canvas/Win", 10}}},
      {"l7", {{"hide Canvas/Phone/Buttons1", 0}, {"show Canvas/Phone/chatbox2", 0}, {"show Canvas/Win", 2}}},
  };
  return cases;
}

// The parameter is an index into chatCases() and a frame length in seconds.
class ChatSequence : public ::testing::TestWithParam<std::tuple<size_t, double>> {};

// The range must match the number of cases: an eighth entry would not run until 7 is raised, and a
// removed one would be indexed past the end.
INSTANTIATE_TEST_SUITE_P(
    Levels, ChatSequence, ::testing::Combine(::testing::Range<size_t>(0, 7), ::testing::Values(1.0 / 60, 1.0 / 30)),
    [](const auto& info) {
      // Rounded, not truncated, since 1 / (1.0 / 60) may fall just below 60; gives names like
      // "L1_at60fps".
      return chatCases()[std::get<0>(info.param)].cls + "_at" +
             std::to_string(static_cast<int>(std::lround(1.0 / std::get<1>(info.param)))) + "fps";
    });

TEST_P(ChatSequence, ChoiceOperationPlaysTheExchangeAndEndsOnTheWinPanel) {
  const ChatCase& c = chatCases()[std::get<0>(GetParam())];
  const double dt = std::get<1>(GetParam());
  // Scene 0 is an empty placeholder; boot(1) starts the level itself.
  SceneHarness h({level::empty("boot"), level::scene(c.cls)}, {.boot = false});
  h.boot(1);
  h.runFor(2.0, dt);  // past L1's opening, which shows its reply group at 1.5 s
  // Taken right before the call, so the opening's events are left out and the timeline counts from
  // t0.
  size_t mark = h.events().size();
  double t0 = h.engine().sceneTime();
  h.call("Level#" + c.cls + "." + level::choiceOf(c.cls));
  // One second past the last entry: L1 runs for 7.6 s.
  h.runFor(c.timeline.back().at + 1.0, dt);
  level::expectTimeline(h, mark, t0, c.timeline, dt);
}

TEST(ChatSequence, RetryEndsTheRunningExchange) {
  SceneHarness h({level::empty("boot"), level::scene("L1")}, {.boot = false});
  h.boot(1);
  h.runFor(2.0);
  h.call("Level#L1.Chat1");
  // Stops inside the exchange, whose next bubble is due at 2 s.
  h.runFor(1.0);
  h.call("Level#L1.Retry");
  h.frames(1);
  // Scene 1 twice: the boot, then the reload by Retry.
  ASSERT_EQ(h.loads(), (std::vector<int>{1, 1}));
  size_t mark = h.events().size();
  // Long enough for the old exchange to have ended: 1 + 8 s is past its win panel at 6.6 s.
  h.runFor(8.0);
  // Only the reloaded level's own start: no bubble or win panel of the old exchange.
  level::expectTimeline(h, mark, 0, {{"text Canvas/LevelText LEVEL 1", 0}, {"show Canvas/Phone/Buttons1", 1.5}},
                        h.dt());
}

}  // namespace
