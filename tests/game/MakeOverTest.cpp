// The makeover: each button's timeline of bools, looks, lashes and particle effects, presses
// that overlap, the load of scene 5 after hair, and looks missing from the scene data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "game/minigames/MakeOver.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

const char* kMakeover = R"({"assets": {"materials": {"bare": {}, "look0": {}, "look1": {}, "look2": {}, "look3": {},
    "lash": {}, "dark": {}}},
  "objects": [
    {"name": "M", "components": [{"type": "MakeOver", "ANIM": "Mia", "skm": "Mia", "lash1": "Mia/L1",
      "lash2": "Mia/L2", "mat": ["look0", "look1", "look2", "look3"], "lipstick": "Lipstick", "liner": "Liner",
      "evelash": "dark", "psys": "Fx/Hair", "lips": "Fx/Lips", "eve1": "Fx/Eye1", "eye2": "Fx/Eye2"}]},
    {"name": "Mia", "components": [{"type": "AnimationController"},
        {"type": "SkinnedMeshRenderer", "materials": ["bare", "bare", "bare"]}], "children": [
      {"name": "L1", "components": [{"type": "SkinnedMeshRenderer", "character": "lash", "materials": ["lash"]}]},
      {"name": "L2", "components": [{"type": "SkinnedMeshRenderer", "character": "lash", "materials": ["lash"]}]}]},
    {"name": "Lipstick"}, {"name": "Liner", "active": false},
    {"name": "Fx", "children": [{"name": "Hair", "components": [{"type": "Particles"}]},
      {"name": "Lips", "components": [{"type": "Particles"}]}, {"name": "Eye1", "components": [{"type": "Particles"}]},
      {"name": "Eye2", "components": [{"type": "Particles"}]}]}]})";

const char* kEmpty = R"({"objects": []})";

struct Change {
  std::string what;
  double at;
};

// Looks, lashes, effects, tool objects and bools after `from` (scene seconds), in order.
std::vector<Change> changes(const SceneHarness& h, double from) {
  std::vector<Change> out;
  for (const TraceEvent& e : h.events()) {
    if (e.st < from - 1e-9 || e.ev == "load") continue;
    std::string what;
    if (e.ev == "material") what = e.str("obj") + " " + e.str("material");
    else if (e.ev == "particles") what = "play " + e.str("obj");
    else if (e.ev == "active") what = (e.flag("on") ? "show " : "hide ") + e.str("obj");
    else if (e.ev == "bool") what = e.str("name") + (e.flag("on") ? " on" : " off");
    else continue;
    out.push_back({what, e.st - from});
  }
  return out;
}

void expectChanges(const SceneHarness& h, double from, const std::vector<Change>& want, double dt) {
  std::vector<Change> got = changes(h, from);
  ASSERT_EQ(got.size(), want.size()) << [&] {
    std::string s;
    for (auto& c : got) s += c.what + " @" + std::to_string(c.at) + "\n";
    return s;
  }();
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].what, want[i].what) << "change " << i;
    EXPECT_NEAR(got[i].at, want[i].at, dt) << want[i].what;
  }
}

class MakeOverAt : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }
  std::unique_ptr<SceneHarness> makeover() {
    return std::make_unique<SceneHarness>(
        std::vector<std::string>{kMakeover, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty});
  }
  // Presses `op` once the scene clock reaches `at`; returns the press's scene time.
  double pressAt(SceneHarness& h, const std::string& op, double at) {
    while (h.engine().sceneTime() < at - 1e-9) h.frames(1, dt());
    h.call("M#MakeOver." + op);
    return h.engine().sceneTime();
  }
};

TEST_P(MakeOverAt, EachStepFollowsItsTimeline) {
  struct Case {
    const char* op;
    std::vector<Change> want;
  };
  const std::vector<Case> cases = {
      // The lipstick object already shows and the liner is hidden: no change to trace.
      {"SetLipstik", {{"lipskik on", 0}, {"play Fx/Lips", 2.7}, {"Mia look0", 2.7}, {"lipskik off", 2.6}}},
      {"SetEye", {{"liner on", 0}, {"hide Lipstick", 0}, {"show Liner", 0}, {"liner off", 0.1},
                  {"Mia/L1 dark", 3}, {"play Fx/Eye1", 3}, {"Mia look1", 3},
                  {"Mia/L2 dark", 5.5}, {"play Fx/Eye2", 5.5}, {"Mia look2", 5.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    auto h = makeover();
    const double t0 = pressAt(*h, c.op, 0.5);
    h->runFor(7, dt());
    std::vector<Change> want = c.want;
    std::stable_sort(want.begin(), want.end(), [](auto& a, auto& b) { return a.at < b.at; });
    expectChanges(*h, t0, want, dt());
  }
}

TEST_P(MakeOverAt, HairPutsOnLookTwoThenThreeAndLoadsSceneFiveFiveSecondsLater) {
  auto h = makeover();
  const double t0 = pressAt(*h, "SetHair", 1.0);
  h->runFor(4.5, dt());
  expectChanges(*h, t0, {{"hair on", 0}, {"hide Lipstick", 0}, {"Mia look2", 0}, {"hair off", 0.1},
                         {"play Fx/Hair", 3.4}, {"Mia look3", 3.4}}, dt());
  EXPECT_EQ(h->loads().size(), 1u);
  h->runFor(0.6, dt());
  ASSERT_EQ(h->loads().size(), 2u);
  EXPECT_EQ(h->loads().back(), 5);
  auto loaded = h->events("load");
  EXPECT_NEAR(loaded.back().rt - loaded.front().rt, t0 + 5, dt());
}

TEST_P(MakeOverAt, LipstickAfterHairEndsOnTheHairLookWithTheHairEffectAgain) {
  auto h = makeover();
  pressAt(*h, "SetHair", 0.2);
  const double t0 = pressAt(*h, "SetLipstik", 1.0);
  h->runFor(3.6, dt());
  std::vector<Change> got = changes(*h, t0 + 2.6);
  std::vector<Change> looks;
  for (auto& c : got)
    if (c.what.rfind("Mia ", 0) == 0 || c.what.rfind("play ", 0) == 0) looks.push_back(c);
  // The hair press's own reload at 3.4 s after it (t0 + 2.6), then the lipstick's steps.
  ASSERT_EQ(looks.size(), 6u);
  EXPECT_EQ(looks[0].what, "play Fx/Hair");
  EXPECT_EQ(looks[1].what, "Mia look3");
  EXPECT_EQ(looks[2].what, "play Fx/Lips");
  EXPECT_EQ(looks[3].what, "Mia look0");
  EXPECT_NEAR(looks[3].at, 0.1, dt());
  EXPECT_EQ(looks[4].what, "play Fx/Hair");
  EXPECT_EQ(looks[5].what, "Mia look3");
  EXPECT_NEAR(looks[5].at, 0.8, dt());
}

TEST_P(MakeOverAt, OverlappingPressesEachRunTheirOwnSteps) {
  // Eyeliner twice, 1 s apart: eye steps at 3, 4, 5.5 and 6.5 s.
  {
    auto h = makeover();
    const double t0 = pressAt(*h, "SetEye", 0.5);
    pressAt(*h, "SetEye", t0 + 1);
    h->runFor(7, dt());
    std::vector<double> eyes;
    std::vector<std::string> looks;
    for (auto& c : changes(*h, t0))
      if (c.what.rfind("Mia look", 0) == 0) {
        eyes.push_back(c.at);
        looks.push_back(c.what);
      }
    ASSERT_EQ(eyes.size(), 4u);
    const double want[] = {3, 4, 5.5, 6.5};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(eyes[i], want[i], dt());
    EXPECT_EQ(looks, (std::vector<std::string>{"Mia look1", "Mia look1", "Mia look2", "Mia look2"}));
  }
  // Eyeliner 1 s after lipstick: the liner shows at 1 s and the lipstick's step hides it at
  // 2.7 s, putting on look 0; look 1 follows at 4 s and look 2 at 6.5 s.
  {
    auto h = makeover();
    const double t0 = pressAt(*h, "SetLipstik", 0.5);
    pressAt(*h, "SetEye", t0 + 1);
    h->runFor(7, dt());
    std::vector<Change> seen;
    for (auto& c : changes(*h, t0))
      if (c.what.rfind("Mia look", 0) == 0 || c.what.find("Liner") != std::string::npos) seen.push_back(c);
    const std::vector<Change> want = {{"show Liner", 1}, {"hide Liner", 2.7}, {"Mia look0", 2.7},
                                      {"Mia look1", 4}, {"Mia look2", 6.5}};
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(seen[i].what, want[i].what);
      EXPECT_NEAR(seen[i].at, want[i].at, dt());
    }
  }
  // Hair twice: the hair effect plays twice, and scene 5 loads 5 s after the first press.
  {
    auto h = makeover();
    const double t0 = pressAt(*h, "SetHair", 0.5);
    pressAt(*h, "SetHair", t0 + 1);
    h->runFor(5.2, dt());
    auto played = h->events("particles");
    ASSERT_EQ(played.size(), 2u);  // at 3.4 s after each press, before the load
    EXPECT_NEAR(played[1].st - played[0].st, 1.0, dt());
    ASSERT_EQ(h->loads().size(), 2u);
    auto loaded = h->events("load");
    EXPECT_NEAR(loaded.back().rt - loaded.front().rt, t0 + 5, dt());
  }
}

INSTANTIATE_TEST_SUITE_P(Fps, MakeOverAt, ::testing::Values(1.0 / 60, 1.0 / 30));

TEST(MakeOver, FewerThanFourLooksIsALoadErrorAndAMissingLookAtRunTimeEndsOnlyThatStep) {
  std::string few = kMakeover;
  few.replace(few.find(R"(["look0", "look1", "look2", "look3"])"), 36, R"(["look0", "look1", "look2"])");
  SceneHarness bad({kEmpty, few}, HarnessOptions{.boot = true});
  try {
    bad.engine().scenes().validateAll();
    FAIL() << "the short list loaded";
  } catch (const LoadError& e) {
    EXPECT_NE(e.messages().front().find("M: MakeOver.mat: list too short: needs at least 4 entries, has 3"),
              std::string::npos)
        << e.messages().front();
  }

  // At run time a look missing from the list ends that step and its sequence: the first
  // eye's lashes and effect happen, its look fails, the second eye never comes.
  SceneHarness h({kMakeover, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty});
  h.component<MakeOver>("M").mat.resize(1);
  h.call("M#MakeOver.SetEye");
  h.runFor(7);
  std::vector<std::string> seen;
  for (auto& c : changes(h, 0))
    if (c.what.rfind("Mia", 0) == 0 || c.what.rfind("play", 0) == 0) seen.push_back(c.what);
  EXPECT_EQ(seen, (std::vector<std::string>{"Mia/L1 dark", "play Fx/Eye1"}));
  auto errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("MakeOver on M"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("'mat': index 1 is out of range (1 entries)"), std::string::npos) << errors[0];
}

}  // namespace
