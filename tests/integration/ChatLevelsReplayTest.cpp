// The demo replay through the built executable, read back from its trace file: from an
// empty store, boot, seven chat levels with two losses retried, then the story scene after them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/harness/Harness.h"

namespace ts {
namespace {

class ChatLevelsReplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir;
    result_ = new test::RunResult(test::runTapstory(
        "--headless --replay assets/replays/chat-levels.json --trace '" + (*dir_ / "trace.jsonl") + "'",
        test::sourcePath("")));
    events_ = new std::vector<test::TraceEvent>(test::readTraceFile(*dir_ / "trace.jsonl"));
  }
  static void TearDownTestSuite() {
    delete events_;
    delete result_;
    delete dir_;
  }

  static std::vector<const test::TraceEvent*> of(const std::string& ev) {
    std::vector<const test::TraceEvent*> out;
    for (const auto& e : *events_)
      if (e.ev == ev) out.push_back(&e);
    return out;
  }

  static test::TempDir* dir_;
  static test::RunResult* result_;
  static std::vector<test::TraceEvent>* events_;
};
test::TempDir* ChatLevelsReplay::dir_ = nullptr;
test::RunResult* ChatLevelsReplay::result_ = nullptr;
std::vector<test::TraceEvent>* ChatLevelsReplay::events_ = nullptr;

TEST_F(ChatLevelsReplay, RunsToItsEndWithoutErrors) {
  EXPECT_EQ(result_->code, 0) << result_->err;
  EXPECT_EQ(result_->err, "");
  for (const auto* e : of("log")) EXPECT_NE(e->str("level"), "error") << e->str("msg");
}

TEST_F(ChatLevelsReplay, LoadsEveryLevelInTurnRetryingTheTwoLostOnes) {
  std::vector<int> loads;
  for (const auto* e : of("load")) loads.push_back(static_cast<int>(e->num("scene")));
  // After level 7 comes the next scene of the build, the opening house scene.
  EXPECT_EQ(loads, (std::vector<int>{0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8}));
}

TEST_F(ChatLevelsReplay, ShowsTheLevelNumbersOneToSevenInOrder) {
  std::vector<std::string> texts;
  for (const auto* e : of("text"))
    if (e->str("obj") == "Canvas/LevelText") texts.push_back(e->str("text"));
  EXPECT_EQ(texts, (std::vector<std::string>{"LEVEL 1", "LEVEL 2", "LEVEL 3", "LEVEL 3", "LEVEL 4", "LEVEL 5",
                                             "LEVEL 6", "LEVEL 6", "LEVEL 7"}));
}

// Each Continue writes the next level number, then the next index, in the frame of its
// load; a Retry writes nothing.
TEST_F(ChatLevelsReplay, EachContinueWritesLNoAndScNoJustBeforeItsLoad) {
  std::vector<std::string> seen;
  for (const auto& e : *events_) {
    if (e.ev == "store") seen.push_back(e.str("key") + "=" + std::to_string(static_cast<int>(e.num("value"))));
    if (e.ev == "load") seen.push_back("load " + std::to_string(static_cast<int>(e.num("scene"))));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "load 0", "load 1",                                 // boot, then the saved scene
                      "LNo=2", "ScNo=2", "load 2", "LNo=3", "ScNo=3", "load 3",
                      "load 3",                                           // level 3 retried
                      "LNo=4", "ScNo=4", "load 4", "LNo=5", "ScNo=5", "load 5",
                      "LNo=6", "ScNo=6", "load 6", "load 6",              // level 6 retried
                      "LNo=7", "ScNo=7", "load 7", "LNo=8", "ScNo=8", "load 8"}));
  for (const auto* e : of("store")) {
    bool sameFrameLoad = false;
    for (const auto* l : of("load")) sameFrameLoad |= l->f == e->f;
    EXPECT_TRUE(sameFrameLoad) << "store write in frame " << e->f << " without a load";
  }
}

// Which panel each level ended on before the next load: the lost ones show the lose panel
// (level 6 through the boyfriend's call), and then the win panel once retried.
TEST_F(ChatLevelsReplay, LostLevelsShowTheLosePanelBeforeTheirRetry) {
  std::vector<std::pair<int, std::string>> panels;  // scene index, panel
  int scene = -1;
  for (const auto& e : *events_) {
    if (e.ev == "load") scene = static_cast<int>(e.num("scene"));
    if (e.ev == "active" && e.flag("on") && (e.str("obj") == "Canvas/Win" || e.str("obj") == "Canvas/Lose"))
      panels.emplace_back(scene, e.str("obj").substr(7));
  }
  EXPECT_EQ(panels, (std::vector<std::pair<int, std::string>>{{1, "Win"},
                                                              {2, "Win"},
                                                              {3, "Lose"},
                                                              {3, "Win"},
                                                              {4, "Win"},
                                                              {5, "Win"},
                                                              {6, "Lose"},
                                                              {6, "Win"},
                                                              {7, "Win"}}));
  bool boyfriendCalled = false;
  for (const auto* e : of("input")) boyfriendCalled |= e->str("obj") == "Canvas/Phone/Boyfriend/CallButton";
  EXPECT_TRUE(boyfriendCalled);
}

// Levels 5 and 7 are played on the on-screen keyboard: the typed text grows by one letter
// per tap (level 7's capital through the case key), each Send empties it, and the level
// still ends on its win panel after that.
TEST_F(ChatLevelsReplay, TypedLevelsGrowTheMessageKeyByKeyAndSendEmptiesIt) {
  auto typing = [](std::vector<std::string> words) {
    std::vector<std::string> out;
    for (const std::string& w : words) {
      for (size_t n = 1; n <= w.size(); ++n) out.push_back(w.substr(0, n));
      out.push_back("");
    }
    return out;
  };
  const std::vector<std::pair<int, std::vector<std::string>>> levels = {{5, typing({"not tonight"})},
                                                                        {7, typing({"Great", "see you"})}};
  for (const auto& [index, want] : levels) {
    std::vector<std::string> typed;
    int scene = -1;
    long long lastSend = -1, win = -1;
    for (const auto& e : *events_) {
      if (e.ev == "load") scene = static_cast<int>(e.num("scene"));
      if (scene != index) continue;
      if (e.ev == "text" && e.str("obj") == "Canvas/Phone/InputBar/TextHolder") {
        typed.push_back(e.str("text"));
        if (e.str("text").empty()) lastSend = e.f;
      }
      if (e.ev == "active" && e.flag("on") && e.str("obj") == "Canvas/Win") win = e.f;
    }
    EXPECT_EQ(typed, want) << "scene " << index;
    EXPECT_GT(win, lastSend) << "scene " << index;
  }
}

}  // namespace
}  // namespace ts
