// The window's input: window coordinates through the letterbox onto the reference screen,
// and a mouse press on a button playing exactly what the replay's press step plays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/overlay/Overlay.h"
#include "engine/trace/Replay.h"
#include "tests/harness/Harness.h"
#include "viewer/Letterbox.h"
#include "viewer/WindowInput.h"

namespace ts {
namespace {

TEST(Letterbox, FitsTheNineBySixteenScreenAndMapsWindowPointsOntoIt) {
  struct Case {
    const char* name;
    int w, h;
    int x, y, vw, vh;  // viewport
    Vec2 window;  // a point, origin top-left
    Vec2 reference;  // where it lands
  };
  const Case cases[] = {
      {"exact fit, bottom-left corner", 540, 960, 0, 0, 540, 960, {0, 960}, {0, 0}},
      {"exact fit, top-right corner", 540, 960, 0, 0, 540, 960, {540, 0}, {1080, 1920}},
      {"wide window: bars left and right",
       1000,
       960,
       230,
       0,
       540,
       960,
       {230 + 270, 480},
       {540, 960}},
      {"wide window: a point on the left bar",
       1000,
       960,
       230,
       0,
       540,
       960,
       {115, 480},
       {-230, 960}},
      {"tall window: bars above and below",
       540,
       1160,
       0,
       100,
       540,
       960,
       {135, 100 + 240},
       {270, 1440}},
      {"larger than the reference", 2160, 3840, 0, 0, 2160, 3840, {1080, 1920}, {540, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Letterbox box(c.w, c.h);
    EXPECT_EQ(box.x(), c.x);
    EXPECT_EQ(box.y(), c.y);
    EXPECT_EQ(box.width(), c.vw);
    EXPECT_EQ(box.height(), c.vh);
    Vec2 p = box.toReference(c.window.x, c.window.y);
    EXPECT_NEAR(p.x, c.reference.x, 1e-3);
    EXPECT_NEAR(p.y, c.reference.y, 1e-3);
  }
}

// The trace from the first frame on, without its input lines (which say where the input
// came from). Frame 0 is left out: the boot scene's services count their set-ups per process.
std::vector<std::string> played(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find("\"ev\":\"input\"") == std::string::npos && l.rfind("{\"f\":0,", 0) != 0)
      out.push_back(l);
  return out;
}

constexpr double kPressAt = 2.5;
const char* kWinningAnswer = "Canvas/Phone/Buttons1/Answer1";

TEST(WindowInput, AMouseClickOnAButtonPlaysTheSameTraceAsTheReplaysPress) {
  std::vector<std::string> replayed;
  {
    auto byReplay = test::SceneHarness::gameBuild();
    ReplayPlayer player(Replay::parse(
        R"({"steps": [{"at": 2.5, "press": "Canvas/Phone/Buttons1/Answer1"}]})", "press.json"));
    byReplay->engine().setInputSource(&player);
    byReplay->runFor(12.0);
    ASSERT_FALSE(player.failed()) << player.failure();
    ASSERT_TRUE(byReplay->whenActive("Canvas/Win"));
    replayed = played(byReplay->lines());
  }

  // A window wider than 9:16, so that the press goes through the letterbox's offset.
  auto byMouse = test::SceneHarness::gameBuild();
  WindowInput mouse;
  mouse.resized(800, 960);
  byMouse->engine().setInputSource(&mouse);
  const double dt = byMouse->dt();
  while (byMouse->engine().realTime() + dt + 1e-9 < kPressAt) byMouse->frames(1);
  const ScreenRect& r = byMouse->component<ScreenRect>(kWinningAnswer);
  Letterbox box(800, 960);
  mouse.cursorMoved(box.x() + r.position.x * box.scale(), 960 - r.position.y * box.scale());
  mouse.buttonChanged(0, true);
  mouse.buttonChanged(0, false);
  byMouse->runFor(12.0 - byMouse->engine().realTime());

  EXPECT_EQ(played(byMouse->lines()), replayed);
  auto inputs = byMouse->events("input");
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].str("action"), "down");
  EXPECT_EQ(inputs[1].str("action"), "up");
}

TEST(WindowInput, APressAndReleaseOffTheButtonPressNothing) {
  auto h = test::SceneHarness::gameBuild();
  WindowInput mouse;
  mouse.resized(540, 960);
  h->engine().setInputSource(&mouse);
  h->runFor(kPressAt);
  const ScreenRect& r = h->component<ScreenRect>(kWinningAnswer);
  // Down on the button, up beside it: no press, as on a phone.
  mouse.cursorMoved(r.position.x / 2, 960 - r.position.y / 2);
  mouse.buttonChanged(0, true);
  mouse.cursorMoved(r.position.x / 2, 960 - (r.position.y + r.size.y) / 2);
  mouse.buttonChanged(0, false);
  h->runFor(1.0);
  EXPECT_TRUE(h->object("Canvas/Phone/Buttons1").activeSelf());
}

TEST(WindowInput, KeysGoDownInTheNextFrameOnlyAndAreTracedLikeReplayKeys) {
  auto h = test::SceneHarness::gameBuild();
  WindowInput keys;
  h->engine().setInputSource(&keys);
  h->frames(1);
  keys.keyPressed(Key::V);
  keys.keyPressed(Key::Alpha2);
  EXPECT_FALSE(h->engine().input().keyDown(Key::V));
  h->frames(1);
  EXPECT_TRUE(h->engine().input().keyDown(Key::V));
  EXPECT_TRUE(h->engine().input().keyDown(Key::Alpha2));
  EXPECT_FALSE(h->engine().input().keyDown(Key::Space));
  h->frames(1);
  EXPECT_FALSE(h->engine().input().keyDown(Key::V));
  auto traced = h->events("input");
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0].str("key"), "V");
  EXPECT_EQ(traced[1].str("key"), "2");
}

}  // namespace
}  // namespace ts
