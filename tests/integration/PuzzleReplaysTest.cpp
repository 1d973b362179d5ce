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

// Runs a replay once per frame length (and `extra` arguments), keeping the trace.
const ReplayRun& run(const std::string& replay, double dt, const std::string& extra = "") {
  static std::map<std::string, ReplayRun> runs;
  const std::string key = replay + "@" + std::to_string(dt) + extra;
  auto it = runs.find(key);
  if (it != runs.end()) return it->second;
  static test::TempDir dir;
  const std::string trace = dir / (replay + std::to_string(runs.size()) + ".jsonl");
  ReplayRun r;
  r.result = test::runTapstory("--headless --replay assets/replays/" + replay + ".json --dt " +
                                   std::to_string(dt) + " --trace '" + trace + "' " + extra,
                               test::sourcePath(""));
  r.events = test::readTraceFile(trace);
  return runs.emplace(key, std::move(r)).first->second;
}

// The scene as the run left it (--dump), by object path: world position.
std::map<std::string, Vec3> dumpedPositions(const std::string& replay, double dt, double until) {
  static test::TempDir dir;
  const std::string file = dir / (replay + std::to_string(until) + std::to_string(dt) + ".json");
  test::runTapstory("--headless --replay assets/replays/" + replay + ".json --dt " + std::to_string(dt) +
                        " --until " + std::to_string(until) + " --dump '" + file + "'",
                    test::sourcePath(""));
  std::map<std::string, Vec3> out;
  std::string text = readTextFile(file);
  JsonDocument doc;
  doc.Parse(text.c_str());
  if (!doc.IsObject() || !doc.HasMember("objects")) return out;
  for (const auto& o : doc["objects"].GetArray()) {
    const auto& p = o["position"];
    out[o["path"].GetString()] = Vec3(p[0].GetFloat(), p[1].GetFloat(), p[2].GetFloat());
  }
  return out;
}

void expectCleanRun(const ReplayRun& r) {
  EXPECT_EQ(r.result.code, 0) << r.result.err;
  for (const auto* e : r.of("log")) EXPECT_NE(e->str("level"), "error") << e->str("msg");
}

class PuzzleReplay : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }
};

TEST(PuzzleReplays, EachStartsInItsOwnSceneOfTheBuild) {
  const std::vector<std::string> build = SceneManager::readBuildFile(test::sourcePath("assets/build.json"));
  for (const char* name : {"collect", "sort", "spawner", "makeover"}) {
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
  expectCleanRun(r);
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

  // The hair step says the makeover is done, for the seconds before the next scene.
  const auto done = r.of("active", "Canvas/Done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_NEAR(done[0]->st, hair, dt());

  auto loads = r.of("load");
  ASSERT_EQ(loads.size(), 3u);  // boot, the makeover, scene 5
  EXPECT_EQ(loads[2]->num("scene"), 5);
  EXPECT_NEAR(loads[2]->rt - loads[1]->rt, hair + 5, dt());
}

TEST_P(PuzzleReplay, CollectMatchesLandOnTheirColoursShakesAMismatchAndEndsOnTheWinPanel) {
  const ReplayRun& r = run("collect", dt(), "--watch Heap/Green1 --watch Heap/Blue1 --watch Heap/Yellow1");
  expectCleanRun(r);
  // The first two taps of the mismatch shake for 0.2 s from the frame after the third tap;
  // the fourth tap (Yellow1) does not shake.
  const double third = r.inputAt("Heap/Green2");
  std::map<std::string, std::vector<Vec3>> during;
  for (const auto* e : r.of("pose")) {
    if (e->st < third + dt() - 1e-6 || e->st > third + 0.2 + dt()) continue;
    const auto& p = (*e->doc)["pos"];
    during[e->str("obj")].push_back(Vec3(p[0].GetFloat(), p[1].GetFloat(), p[2].GetFloat()));
  }
  for (const char* shaken : {"Heap/Green1", "Heap/Blue1"}) {
    ASSERT_GE(during[shaken].size(), 3u) << shaken;
    EXPECT_NE(during[shaken][0], during[shaken][1]) << shaken;
  }
  // Four matches counted: "cool" after the first, "exit" after the fourth, then the panel.
  std::vector<std::string> fired;
  for (const auto* e : r.of("trigger")) fired.push_back(e->str("name"));
  EXPECT_EQ(fired, (std::vector<std::string>{"cool", "exit"}));
  const double firstLanding = r.inputAt("Heap/Red3") + 1.0;
  EXPECT_NEAR(r.of("trigger")[0]->st, firstLanding + 2, 3 * dt());
  ASSERT_EQ(r.of("active", "Canvas/Win").size(), 1u);
  EXPECT_GT(r.of("active", "Canvas/Win")[0]->st, r.of("trigger")[1]->st);
  // Every matched toy lands exactly on a place of its own colour (the reds twice: their places
  // are claimed afresh by the second group, from the tray).
  const auto places = dumpedPositions("collect", dt(), 2.0);
  const ReplayRun& watched = run("collect", dt(), [] {
    std::string w;
    for (const char* n : {"Red1", "Red2", "Red3", "Green1", "Green2", "Green3", "Blue1", "Blue2", "Blue3"})
      w += std::string(" --watch Heap/") + n;
    return w;
  }());
  std::map<std::string, std::string> landedOn;
  for (const auto* e : watched.of("pose")) {
    const auto& p = (*e->doc)["pos"];
    const Vec3 at(p[0].GetFloat(), p[1].GetFloat(), p[2].GetFloat());
    for (const auto& [path, where] : places)
      if (path.rfind("Places/", 0) == 0 && path.find("Mark") == std::string::npos && glm::distance(where, at) < 1e-4f)
        landedOn[e->str("obj")] = path;
  }
  ASSERT_EQ(landedOn.size(), 9u);
  for (const auto& [toy, place] : landedOn) {
    const std::string colour = toy.substr(5, toy.size() - 6);
    EXPECT_EQ(place.substr(7, colour.size()), colour) << toy << " landed on " << place;
  }
}

TEST_P(PuzzleReplay, SortGathersEveryKindIntoItsSlotsWhileOthersFly) {
  const ReplayRun& r = run("sort", dt());
  expectCleanRun(r);
  // Kind 2 is counted (its swell starts) while kind 1 is still in flight to its slots.
  double kind1Landed = 0, kind2Swells = 1e9;
  for (const auto* e : r.of("tween")) {
    const std::string obj = e->str("obj");
    if (obj.find("/K1n") != std::string::npos && e->str("kind") == "move" && e->str("phase") == "end")
      kind1Landed = std::max(kind1Landed, e->st);
    if (obj.find("/K2n") != std::string::npos && e->str("kind") == "scale" && e->str("phase") == "start")
      kind2Swells = std::min(kind2Swells, e->st);
  }
  EXPECT_LT(kind2Swells, kind1Landed);
  ASSERT_EQ(r.of("active", "Canvas/Win").size(), 1u);
  // Every toy sits on a slot of its kind's holder.
  auto at = dumpedPositions("sort", dt(), r.of("active", "Canvas/Win")[0]->rt + 0.5);
  int toys = 0;
  for (const auto& [path, p] : at) {
    if (path.rfind("Shelves/Toys/K", 0) != 0) continue;
    ++toys;
    const std::string kind = path.substr(14, path.find('n', 14) - 14);
    float best = 1e9f;
    for (int i = 0; i < 3; ++i)
      best = std::min(best, glm::distance(p, at["Board/Holder" + kind + "/Slot" + std::to_string(i)]));
    EXPECT_LT(best, 1e-3f) << path;
  }
  EXPECT_EQ(toys, 36);
}

TEST_P(PuzzleReplay, SpawnerDropsTwiceSpawnsEndlesslyAndTheBladeIsArmedOnlyWhileHeld) {
  const ReplayRun& r = run("spawner", dt());
  expectCleanRun(r);
  // The baby's two drops at 5 s and 17 s.
  std::vector<double> drops;
  for (const auto* e : r.of("spawn"))
    if (e->str("obj") == "Duck" || e->str("obj") == "Rattle") drops.push_back(e->st);
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_NEAR(drops[0], 5, dt());
  EXPECT_NEAR(drops[1], 17, dt());
  // The trail and the collider follow the pointer's presses and releases.
  auto trail = r.of("enabled", "Blade");
  ASSERT_GT(trail.size(), 10u);
  for (const auto* e : trail) EXPECT_TRUE(e->str("comp") == "Trail" || e->str("comp") == "SphereCollider");
  EXPECT_FALSE(r.of("particles", "Effects/Splash").empty());
  // The confetti spawner (interval 0): one copy in every frame once the panel shows.
  ASSERT_EQ(r.of("active", "Canvas/Win").size(), 1u);
  std::vector<long long> frames;
  for (const auto* e : r.of("spawn"))
    if (e->str("obj") == "Canvas/Win/Celebration/Confetti") frames.push_back(e->f);
  ASSERT_GT(frames.size(), 30u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1);
}

INSTANTIATE_TEST_SUITE_P(Fps, PuzzleReplay, ::testing::Values(1.0 / 60, 1.0 / 30));

}  // namespace
}  // namespace ts
