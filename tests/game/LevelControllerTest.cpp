// The seven chat-level controllers: what they read and show when the scene starts, their win
// and lose panels, and Continue / Retry with the saved progress.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/phone/MobileHandler.h"
#include "game/shell/L1.h"
#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;
using level::Expect;

namespace {

constexpr double kDt = 1.0 / 60.0;

struct Seed {
  std::optional<int32_t> lno = std::nullopt;
  std::optional<int32_t> scno = std::nullopt;
};

// A build of `n` scenes: an empty boot scene, then level scenes of class `cls`; the store
// seeded, the scene `bootIndex` loaded.
std::unique_ptr<SceneHarness> levelBuild(const std::string& cls, int n, Seed seed, int bootIndex) {
  std::vector<std::string> scenes{level::empty("boot")};
  for (int i = 1; i < n; ++i) scenes.push_back(level::scene(cls));
  auto h = std::make_unique<SceneHarness>(scenes, HarnessOptions{.store = ProgressStore::inMemory(), .boot = false});
  if (seed.lno) h->engine().store().setInt("LNo", *seed.lno);
  if (seed.scno) h->engine().store().setInt("ScNo", *seed.scno);
  h->boot(bootIndex);
  return h;
}

// Store writes ("key=value") after trace position `mark`.
std::vector<std::string> storeWritesSince(const SceneHarness& h, size_t mark) {
  std::vector<std::string> out;
  std::vector<TraceEvent> all = h.events();
  for (size_t i = mark; i < all.size(); ++i)
    if (all[i].ev == "store") out.push_back(all[i].str("key") + "=" + all[i].str("value"));
  return out;
}

std::vector<std::string> levelTexts(const SceneHarness& h) {
  std::vector<std::string> out;
  for (const auto& e : h.events("text"))
    if (e.str("obj") == "Canvas/LevelText") out.push_back(e.str("text"));
  return out;
}

// The win sequence seen from its start.
std::vector<Expect> winSequence(const std::string& cls, double from = 0) {
  if (cls == "l4")
    return {{"play Canvas/Phone/Screen TabChange2", from + 3},
            {"show Canvas/Phone/chatbox5", from + 5},
            {"show Canvas/Win", from + 7}};
  return {{"show Canvas/Win", from + (cls == "l3" ? 1.0 : 2.0)}};
}

class EachController : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Levels, EachController, ::testing::ValuesIn(level::kControllers),
                         [](const auto& info) { return info.param; });

TEST_P(EachController, SceneStartShowsTheStoredLevelNumberThenRunsTheOpeningStep) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 3, {.lno = 12, .scno = 1}, 1);
  size_t mark = h->events().size();
  h->runFor(3.0, kDt);

  std::vector<Expect> expected{{"text Canvas/LevelText LEVEL 12", 0}};
  if (cls == "L1") expected.push_back({"show Canvas/Phone/Buttons1", 1.5});
  if (cls == "l2" || cls == "l4") expected.push_back({"play Girl GetUp", 0});
  if (cls == "l6") expected.push_back({"play Sam GettingUp", 0});
  level::expectTimeline(*h, mark, 0, expected, kDt);
}

TEST_P(EachController, GameWinShowsTheWinPanelAfterTheLevelsWinDelay) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 3, {}, 1);
  h->runFor(2.0, kDt);
  size_t mark = h->events().size();
  double t0 = h->engine().sceneTime();
  h->call("Level#" + cls + ".GameWin");
  h->runFor(8.0, kDt);
  level::expectTimeline(*h, mark, t0, winSequence(cls), kDt);
}

TEST_P(EachController, GameOverHidesTheReplyGroupThenShowsTheLosePanelAndALaterWinNeverShows) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 3, {}, 1);
  h->runFor(2.0, kDt);  // past L1's opening, so its reply group is showing
  size_t mark = h->events().size();
  double t0 = h->engine().sceneTime();
  h->call("Level#" + cls + ".GameOver");
  h->call("Level#" + cls + ".GameWin");
  h->runFor(8.0, kDt);

  // The win sequence still runs its other steps (l4's), but its panel stays away.
  std::vector<Expect> expected{{"hide Canvas/Phone/" + level::lostGroupOf(cls), 0}, {"show Canvas/Lose", 0}};
  for (const Expect& e : winSequence(cls))
    if (e.what != "show Canvas/Win") expected.push_back(e);
  level::expectTimeline(*h, mark, t0, expected, kDt);
  EXPECT_TRUE(h->object("Canvas/Lose").activeSelf());
  EXPECT_FALSE(h->object("Canvas/Win").activeSelf());
}

// Once a panel shows the level is decided: a losing answer after the win panel, or any
// answer after the lose panel, changes nothing at all.
TEST_P(EachController, OnceAPanelShowsNoAnswerActs) {
  const std::string cls = GetParam();
  for (bool won : {true, false}) {
    SCOPED_TRACE(won ? "after the win panel" : "after the lose panel");
    auto h = levelBuild(cls, 3, {}, 1);
    h->runFor(2.0, kDt);
    h->call("Level#" + cls + (won ? ".GameWin" : ".GameOver"));
    h->runFor(8.0, kDt);
    size_t mark = h->events().size();
    h->call("Level#" + cls + ".GameOver");
    h->call("Level#" + cls + "." + level::choiceOf(cls));
    h->runFor(14.0, kDt);
    EXPECT_TRUE(level::visibleSince(*h, mark).empty()) << level::describe(level::visibleSince(*h, mark));
    EXPECT_EQ(h->object("Canvas/Win").activeSelf(), won);
    EXPECT_EQ(h->object("Canvas/Lose").activeSelf(), !won);
  }
}

// The winning answer, then a losing one before the win panel: the loss stands.
TEST_P(EachController, ALosingAnswerDuringTheExchangeLosesAndTheWinPanelNeverShows) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 3, {}, 1);
  h->runFor(2.0, kDt);
  h->call("Level#" + cls + "." + level::choiceOf(cls));
  h->runFor(0.5, kDt);
  h->call("Level#" + cls + ".GameOver");
  h->runFor(14.0, kDt);
  EXPECT_TRUE(h->object("Canvas/Lose").activeSelf());
  EXPECT_FALSE(h->whenActive("Canvas/Win").has_value());
}

TEST_P(EachController, GameWinTwiceShowsTheWinPanelOnceAndKeepsIt) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 3, {}, 1);
  h->runFor(2.0, kDt);
  size_t mark = h->events().size();
  double t0 = h->engine().sceneTime();
  h->call("Level#" + cls + ".GameWin");
  h->runFor(0.5, kDt);
  h->call("Level#" + cls + ".GameWin");
  h->runFor(8.0, kDt);

  // The second sequence repeats every step; only steps that change something are seen
  // twice (l4's state play).
  std::vector<Expect> expected = winSequence(cls);
  if (cls == "l4") expected.insert(expected.begin() + 1, {"play Canvas/Phone/Screen TabChange2", 3.5});
  level::expectTimeline(*h, mark, t0, expected, kDt);
  EXPECT_TRUE(h->object("Canvas/Win").activeSelf());
}

TEST_P(EachController, RetryReloadsTheLevelUnchangedAndContinueSavesAndLoadsTheNextOne) {
  const std::string cls = GetParam();
  auto h = levelBuild(cls, 5, {.lno = 5, .scno = 2}, 2);
  h->frames(1);
  size_t mark = h->events().size();
  for (int i = 0; i < 2; ++i) {
    h->call("Level#" + cls + ".Retry");
    h->frames(2);
  }
  EXPECT_EQ(h->loads(), (std::vector<int>{2, 2, 2}));
  EXPECT_TRUE(storeWritesSince(*h, mark).empty());
  EXPECT_EQ(levelTexts(*h), (std::vector<std::string>{"LEVEL 5", "LEVEL 5", "LEVEL 5"}));

  mark = h->events().size();
  h->call("Level#" + cls + ".Continue");
  h->frames(2);
  EXPECT_EQ(storeWritesSince(*h, mark), (std::vector<std::string>{"LNo=6", "ScNo=3"}));
  EXPECT_EQ(h->loads().back(), 3);
  EXPECT_EQ(levelTexts(*h).back(), "LEVEL 6");
}

// Continue's arithmetic, on a build of 10 scenes.
struct ContinueRow {
  const char* name;
  Seed seed;
  int bootIndex;
  const char* shown;  // the level text when the scene starts
  int next;           // the scene loaded, and stored as "ScNo"
  int lno;            // stored as "LNo"
};

void PrintTo(const ContinueRow& row, std::ostream* os) { *os << row.name; }

class ContinueArithmetic : public ::testing::TestWithParam<ContinueRow> {};

INSTANTIATE_TEST_SUITE_P(
    L1, ContinueArithmetic,
    ::testing::Values(ContinueRow{"EmptyStoreGoesToScene2AsLevel2", {}, 1, "LEVEL 1", 2, 2},
                      ContinueRow{"SecondToLastSceneGoesToTheLastOne", {.lno = 3, .scno = 8}, 8, "LEVEL 3", 9, 4},
                      ContinueRow{"LastSceneWrapsToScene1AndTheNumberKeepsCounting", {.lno = 9, .scno = 9}, 9,
                                  "LEVEL 9", 1, 10},
                      ContinueRow{"StoredIndexPastTheListGoesToScene1", {.lno = 2, .scno = 15}, 1, "LEVEL 2", 1, 3},
                      ContinueRow{"StoredZerosAreUsedUnchanged", {.lno = 0, .scno = 0}, 1, "LEVEL 0", 1, 1},
                      ContinueRow{"StoredNegativesAreUsedUnchanged", {.lno = -4, .scno = -1}, 1, "LEVEL -4", 0, -3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ContinueArithmetic, ContinueStoresTheNextLevelThenTheNextIndexAndLoadsIt) {
  const ContinueRow& row = GetParam();
  auto h = levelBuild("L1", 10, row.seed, row.bootIndex);
  h->frames(1);
  EXPECT_EQ(levelTexts(*h), std::vector<std::string>{row.shown});

  size_t mark = h->events().size();
  h->call("Level#L1.Continue");
  h->frames(2);
  EXPECT_EQ(storeWritesSince(*h, mark),
            (std::vector<std::string>{"LNo=" + std::to_string(row.lno), "ScNo=" + std::to_string(row.next)}));
  EXPECT_EQ(h->loads(), (std::vector<int>{row.bootIndex, row.next}));
  if (row.next != 0) {  // the test build's scene 0 holds no controller
    EXPECT_EQ(levelTexts(*h).back(), "LEVEL " + std::to_string(row.lno));
  }
}

struct RetryRow {
  const char* name;
  Seed seed;
  int loads;
};

void PrintTo(const RetryRow& row, std::ostream* os) { *os << row.name; }

class RetryIndex : public ::testing::TestWithParam<RetryRow> {};

INSTANTIATE_TEST_SUITE_P(L1, RetryIndex,
                         ::testing::Values(RetryRow{"MissingIndexReadsAs1", {}, 1},
                                           RetryRow{"StoredZeroIsLoaded", {.scno = 0}, 0},
                                           RetryRow{"StoredIndexNotTheCurrentSceneIsLoaded", {.scno = 3}, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Booted at scene 2: Retry goes by the stored index, not by the scene it runs in.
TEST_P(RetryIndex, RetryLoadsTheStoredIndex) {
  auto h = levelBuild("L1", 5, GetParam().seed, 2);
  h->frames(1);
  h->call("Level#L1.Retry");
  h->frames(1);
  EXPECT_EQ(h->loads(), (std::vector<int>{2, GetParam().loads}));
}

TEST(LevelController, ChatSequenceRunsOnAfterGameOverWithoutItsWinPanel) {
  auto h = levelBuild("L1", 3, {}, 1);
  h->runFor(2.0, kDt);
  double t0 = h->engine().sceneTime();
  h->call("Level#L1.Chat1");
  h->runFor(1.0, kDt);
  h->call("Level#L1.GameOver");
  h->runFor(7.0, kDt);
  EXPECT_NEAR(*h->whenActive("Canvas/Lose"), t0 + 1.0, kDt);
  EXPECT_NEAR(*h->whenActive("Canvas/Phone/chatbox2"), t0 + 2.0, kDt);
  EXPECT_NEAR(*h->whenActive("Canvas/Phone/vintu"), t0 + 4.6, kDt);
  EXPECT_FALSE(h->whenActive("Canvas/Win").has_value());
}

TEST(LevelController, SceneStartKeepsTheStoredIndexNotTheLoadedOne) {
  auto h = levelBuild("L1", 3, {.lno = 7, .scno = 2}, 1);
  h->frames(1);
  L1& c = h->component<L1>("Level");
  EXPECT_EQ(c.lc, 7);
  EXPECT_EQ(c.sno, 2);  // the stored index, though scene 1 is loaded
}

TEST(PhoneInstance, RefersToTheNewestScenesPhoneFromItsCreationOn) {
  auto h = levelBuild("l3", 3, {}, 1);
  EXPECT_EQ(MobileHandler::Instance.tryGet(), &h->component<MobileHandler>("Canvas/Phone"));  // before any frame

  h->frames(1);
  h->call("Level#l3.Continue");
  h->frames(1);  // the load ends this frame; the new scene has not started yet
  ASSERT_EQ(h->loads().back(), 2);
  ASSERT_TRUE(MobileHandler::Instance.alive());
  EXPECT_EQ(MobileHandler::Instance->scene().index(), 2);
  EXPECT_EQ(MobileHandler::Instance.tryGet(), &h->component<MobileHandler>("Canvas/Phone"));
}

}  // namespace
