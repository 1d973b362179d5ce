// The win and lose panels of the real chat scenes, pressed with the pointer as a player
// would: a shown panel takes every press beneath it, and the first panel decides the level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

constexpr double kDt = 1.0 / 60.0;

// Taps (press and release at one point) queued for the next frame.
class Taps : public InputSource {
 public:
  std::vector<Vec2> queued;
  void apply(Engine& engine) override {
    for (Vec2 p : queued) {
      engine.input().pointerEvent(0, true, p);
      engine.input().pointerEvent(0, false, p);
    }
    queued.clear();
  }
};

struct Level {
  std::unique_ptr<SceneHarness> h;
  Taps taps;
  std::string cls;

  explicit Level(int index) {
    h = SceneHarness::gameBuild({.store = ProgressStore::inMemory(), .boot = false});
    h->engine().store().setInt("ScNo", index);
    h->boot(index);
    h->engine().setInputSource(&taps);
    const char* classes[] = {"", "L1", "l2", "l3", "l4", "l5", "l6", "l7"};
    cls = classes[index];
  }
  Vec2 centre(const std::string& path) {
    Vec3 p = h->component<ScreenRect>(path).position;
    return {p.x, p.y};
  }
  void tap(Vec2 at) {
    taps.queued.push_back(at);
    h->frames(1);
  }
};

// What a press may change: objects shown or hidden, texts, store writes, loads.
std::vector<std::string> changesSince(const SceneHarness& h, size_t mark) {
  std::vector<std::string> out;
  std::vector<TraceEvent> all = h.events();
  for (size_t i = mark; i < all.size(); ++i) {
    const TraceEvent& e = all[i];
    if (e.ev == "active" || e.ev == "text" || e.ev == "play") out.push_back(e.ev + " " + e.str("obj"));
    else if (e.ev == "store" || e.ev == "load") out.push_back(e.ev);
  }
  return out;
}

class EachLevel : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Levels, EachLevel, ::testing::Range(1, 8),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

// Presses over the whole screen, a grid of points, with either panel up: only the panel's
// own button acts. Beneath lie the answers, keys, Send buttons and the call button.
TEST_P(EachLevel, AShownPanelTakesEveryPressButItsOwnButtons) {
  for (const char* panel : {"Win", "Lose"}) {
    SCOPED_TRACE(panel);
    Level level(GetParam());
    level.h->runFor(2.0, kDt);
    level.h->call("Level#" + level.cls + (std::string(panel) == "Win" ? ".GameWin" : ".GameOver"));
    level.h->runFor(13.0, kDt);
    ASSERT_TRUE(level.h->object(std::string("Canvas/") + panel).activeSelf());
    const std::string own = std::string("Canvas/") + panel + (std::string(panel) == "Win" ? "/Continue" : "/Retry");
    const ScreenRect& button = level.h->component<ScreenRect>(own);

    size_t mark = level.h->events().size();
    for (float x = 20; x < 1080; x += 52)
      for (float y = 20; y < 1920; y += 52)
        if (!button.contains({x, y})) level.taps.queued.push_back({x, y});
    level.h->frames(2);
    EXPECT_EQ(changesSince(*level.h, mark), std::vector<std::string>{});

    level.tap(level.centre(own));
    level.h->frames(1);
    const int last = level.h->engine().scenes().sceneCount() - 1;
    int next = std::string(panel) == "Lose" ? GetParam() : GetParam() < last ? GetParam() + 1 : 1;
    EXPECT_EQ(level.h->loads(), (std::vector<int>{GetParam(), next}));
  }
}

// Every answer of the level's reply group shows as Mia's bubble in the frame of its tap, and
// the chat column brings it into view inside the phone's screen.
TEST_P(EachLevel, ATappedAnswerShowsAtOnceAsMiasBubbleInTheChat) {
  const char* groups[] = {"", "Buttons1", "Buttons3", "Buttons2", "Buttons3", "Buttons1", "Buttons3", "Buttons1"};
  for (int answer = 1; answer <= 3; ++answer) {
    SCOPED_TRACE(answer);
    Level level(GetParam());
    level.h->frames(2);
    const std::string group = std::string("Canvas/Phone/") + groups[GetParam()];
    level.h->object(group).setActive(true);
    level.h->frames(1);
    const std::string said = "Canvas/Phone/Chat/Said" + std::to_string(answer);
    ASSERT_FALSE(level.h->object(said).activeSelf());
    level.tap(level.centre(group + "/Answer" + std::to_string(answer)));
    EXPECT_TRUE(level.h->object(said).activeSelf());
    level.h->frames(1);
    const ScreenRect& chat = level.h->component<ScreenRect>("Canvas/Phone/Chat");
    EXPECT_TRUE(chat.contains(level.centre(said))) << "at " << level.centre(said).y;
    EXPECT_EQ(level.h->component<ScreenText>(said + "/Text").text(),
              level.h->component<ScreenText>(group + "/Answer" + std::to_string(answer) + "/Label").text());
  }
}

// Level 2 keeps its reply group for 2 s after the winning answer: a losing answer then
// shows "Oh no!", and "Well done!" never lands on top of it.
TEST(ChatPanels, ALosingAnswerPressedDuringLevel2sExchangeLosesAndTheWinPanelNeverShows) {
  Level level(2);
  level.h->runFor(1.0, kDt);
  level.tap(level.centre("Canvas/Phone/Buttons3/Answer1"));
  level.h->runFor(1.0, kDt);
  level.tap(level.centre("Canvas/Phone/Buttons3/Answer2"));
  level.h->runFor(12.0, kDt);
  EXPECT_TRUE(level.h->object("Canvas/Lose").activeSelf());
  EXPECT_FALSE(level.h->whenActive("Canvas/Win").has_value());
}

}  // namespace
