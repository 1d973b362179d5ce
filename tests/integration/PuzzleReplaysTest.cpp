// The puzzle and mini-game replays through the built executable at 60 and 30 frames a
// second, read back from their traces: each starts in its own scene, plays it to its end
// and shows the steps of its rules at their times.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

using test::TraceEvent;

struct ReplayRun {
  test::RunResult result;
  std::vector<TraceEvent> events;

  std::vector<const TraceEvent*> of(const std::string& ev, const std::string& obj = "") const {
    std::vector<const TraceEvent*> out;
    for (const auto& e : events)
      if (e.ev == ev && (obj.empty() || (e.has("obj") && e.str("obj") == obj))) out.push_back(&e);
    return out;
  }
  // Scene time of the first "input" event of the replay step that presses or taps `target`.
  double inputAt(const std::string& target, int nth = 0) const {
    for (const auto& e : events)
      if (e.ev == "input" && e.has("obj") && e.str("obj") == target && nth-- == 0) return e.st;
    ADD_FAILURE() << "no input on " << target;
    return -1;
  }
};

const ReplayRun& run(const std::string& replay, double dt) {
  static std::map<std::string, ReplayRun> runs;
  const std::string key = replay + "@" + std::to_string(dt);
  auto it = runs.find(key);
  if (it != runs.end()) return it->second;
  static test::TempDir dir;
  const std::string trace = dir / (replay + std::to_string(runs.size()) + ".jsonl");
  ReplayRun r;
  r.result = test::runTapstory("--headless --replay assets/replays/" + replay + ".json --dt " +
                                   std::to_string(dt) + " --trace '" + trace + "'",
                               test::sourcePath(""));
  r.events = test::readTraceFile(trace);
  return runs.emplace(key, std::move(r)).first->second;
}

class PuzzleReplay : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }
};

TEST(PuzzleReplays, EachStartsInItsOwnSceneOfTheBuild) {
  const std::vector<std::string> build = SceneManager::readBuildFile(test::sourcePath("assets/build.json"));
  for (const char* name : {"makeover"}) {
    std::string text = readTextFile(test::sourcePath(std::string("assets/replays/") + name + ".json"));
    JsonDocument doc;
    doc.Parse(text.c_str());
    const int index = doc["store"]["ScNo"].GetInt();
    ASSERT_LT(index, static_cast<int>(build.size())) << name;
    EXPECT_NE(build[index].find(std::string("scenes/") + name + ".json"), std::string::npos)
        << name << " starts at scene " << index << ", " << build[index];
  }
}

TEST_P(PuzzleReplay, MakeoverPlaysEachToolAndLeavesForSceneFiveAfterHair) {
  const ReplayRun& r = run("makeover", dt());
  ASSERT_EQ(r.result.code, 0) << r.result.err;
  for (const auto* e : r.of("log")) EXPECT_NE(e->str("level"), "error") << e->str("msg");
  const double lip = r.inputAt("Canvas/LipstickButton");
  const double eye1 = r.inputAt("Canvas/EyelinerButton");
  const double eye2 = r.inputAt("Canvas/EyelinerButton", 1);
  const double hair = r.inputAt("Canvas/HairButton");
  const double lipAfterHair = r.inputAt("Canvas/LipstickButton", 1);

  std::vector<std::pair<std::string, double>> looks;
  for (const auto* e : r.of("material", "Mia")) looks.emplace_back(e->str("material"), e->st);
  const std::vector<std::pair<std::string, double>> want = {
      {"lookLips", lip + 2.7},
      {"lookEye1", eye1 + 3},  {"lookEye1", eye2 + 3},        // eyeliner twice, 1 s apart
      {"lookEyes", eye1 + 5.5}, {"lookEyes", eye2 + 5.5},
      {"lookEyes", hair},       {"lookHair", hair + 3.4},      // the hair step
      {"lookLips", lipAfterHair + 2.7}, {"lookHair", lipAfterHair + 3.4}};  // lipstick after hair
  ASSERT_EQ(looks.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(looks[i].first, want[i].first) << i;
    EXPECT_NEAR(looks[i].second, want[i].second, dt()) << want[i].first;
  }
  EXPECT_EQ(r.of("material", "Mia/Lash1").size(), 2u);
  EXPECT_EQ(r.of("material", "Mia/Lash2").size(), 2u);
  EXPECT_EQ(r.of("particles", "Effects/Hair").size(), 2u);
  EXPECT_EQ(r.of("particles", "Effects/Lips").size(), 2u);

  auto loads = r.of("load");
  ASSERT_EQ(loads.size(), 3u);  // boot, the makeover, scene 5
  EXPECT_EQ(loads[2]->num("scene"), 5);
  EXPECT_NEAR(loads[2]->rt - loads[1]->rt, hair + 5, dt());
}

INSTANTIATE_TEST_SUITE_P(Fps, PuzzleReplay, ::testing::Values(1.0 / 60, 1.0 / 30));

}  // namespace
}  // namespace ts
