// The story replays through the built executable at 60 and 30 frames a second: each exits 0
// without an error line, and its trace shows every step of its scene's tables at its clock
// time, within one frame, up to its fixed load (or its end).
#include <gtest/gtest.h>

#include <functional>

#include "tests/game/StoryTimeline.h"

using namespace ts;
using namespace ts::test;
using namespace ts::test::story;

namespace {

// The st of the first event that reads `what` (a press's effect: the time its step ran).
double firstAt(const std::vector<TraceEvent>& events, const std::string& what) {
  for (const TraceEvent& e : events)
    if (describe(e) == what) return e.st;
  ADD_FAILURE() << "no " << what << " in the trace";
  return 0;
}

// The st of the replay's last press in the scene (a Next or Continue that loads the next scene).
double lastInput(const std::vector<TraceEvent>& events) {
  double pressed = 0;
  for (const TraceEvent& e : events)
    if (e.ev == "input") pressed = e.st;
  return pressed;
}

struct Replay {
  const char* name;  // assets/replays/story-<name>.json
  const std::string* scene;
  // The table, given the scene's events (for steps the replay's presses start).
  std::function<std::vector<Step>(const std::vector<TraceEvent>&)> table;
};

void PrintTo(const Replay& r, std::ostream* os) { *os << r.name; }

std::vector<Replay> replays() {
  return {
      {"house", &kHouse,
       [](const auto&) {
         return house({"timescale 1", "hide Canvas/FirstPause"}, {"timescale 1", "hide Canvas/SecondPause"});
       }},
      {"window", &kWindow,
       [](const auto& ev) { return join(byTime(windowStory(), cameraReturns(ev)), {{lastInput(ev), "load 4"}}); }},
      {"window-transition", &kTransition, [](const auto&) { return windowTransition(); }},
      {"car", &kCar, [](const auto&) { return car(); }},
      {"front-door", &kFrontDoor, [](const auto&) { return frontDoor(); }},
      {"sofa", &kSofa,
       [](const auto& ev) {
         return join(join(sofaDelay(), sofaJust(firstAt(ev, "hide Canvas/Help"))),
                     {{lastInput(ev), "load " + std::to_string(sceneIndex(kSofa) + 1)}});
       }},
      {"end", &kEnd,
       [](const auto& ev) {
         double hop = firstAt(ev, "tween Sam jump");
         std::vector<Step> end = ending();
         end.insert(end.end() - 1, {{hop, "tween Sam jump"}, {hop, "tween Sam rotateTo"}});
         return join(end, {{lastInput(ev), "load " + std::to_string(sceneIndex(kEnd) + 1)}});
       }},
  };
}

class EachStoryReplay : public ::testing::TestWithParam<std::tuple<Replay, double>> {};

INSTANTIATE_TEST_SUITE_P(Replays, EachStoryReplay,
                         ::testing::Combine(::testing::ValuesIn(replays()), ::testing::Values(1.0 / 60, 1.0 / 30)),
                         [](const auto& info) {
                           std::string n = std::get<0>(info.param).name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n + "_" + std::to_string(std::lround(1 / std::get<1>(info.param))) + "fps";
                         });

TEST_P(EachStoryReplay, RunsToItsEndAndShowsEveryStepAtItsTime) {
  const auto& [r, dt] = GetParam();
  TempDir dir;
  char dtText[32];
  std::snprintf(dtText, sizeof dtText, "%.9f", dt);
  RunResult run = runTapstory(std::string("--headless --replay assets/replays/story-") + r.name + ".json --dt " + dtText +
                                  " --trace '" + (dir / "trace.jsonl") + "'",
                              sourcePath(""));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<TraceEvent> all = readTraceFile(dir / "trace.jsonl");
  for (const TraceEvent& e : all) {
    if (e.ev == "log") {
      EXPECT_NE(e.str("level"), "error") << e.str("msg");
    }
  }
  std::vector<TraceEvent> events = visit(all, sceneIndex(*r.scene));
  expectTimeline(events, r.table(events), dt);
}

}  // namespace
