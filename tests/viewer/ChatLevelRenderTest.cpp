// The chat levels as a player sees them, checked on the pixels of rendered frames: the
// phone and the characters in every level, the level text, a bubble appearing at its
// time, the win panel's button after a win.
#include <gtest/gtest.h>

#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

std::unique_ptr<test::SceneHarness> level(int index) {
  test::HarnessOptions o;
  o.bootScene = index;
  return test::SceneHarness::gameBuild(std::move(o));
}

Vec4 spriteColour(test::SceneHarness& h, const char* name) {
  return h.scene().sprites.at(name)->color;
}

const ScreenRect& rectOf(test::SceneHarness& h, const std::string& path) {
  return h.component<ScreenRect>(path);
}

// Mia's shirt, lit: clearly pink (red over green, blue over green); nothing else in the
// room is.
bool pink(std::array<uint8_t, 4> p) {
  return p[0] > p[1] * 1.3 && p[2] > p[1] * 1.15;
}

class EveryChatLevel : public ::testing::TestWithParam<int> {};

TEST_P(EveryChatLevel, ShowsThePhoneBelowAndMiaAboveIt) {
  test::Offscreen screen;
  auto h = level(GetParam());
  h->runFor(2.0);
  screen.shoot(h->engine());
  const ScreenRect& phone = rectOf(*h, "Canvas/Phone");
  const ScreenRect& display = rectOf(*h, "Canvas/Phone/Screen");
  // The bezel: inside the phone's body, outside its screen.
  float bezel = (phone.size.x - display.size.x) / 2;
  EXPECT_TRUE(test::looksLike(
      screen.at({phone.position.x - phone.size.x / 2 + bezel / 2, phone.position.y}),
      spriteColour(*h, "phoneBody")));
  // Beside the opening message, the chat is still empty.
  EXPECT_TRUE(test::looksLike(screen.at({display.position.x + display.size.x * 0.42f,
                                         rectOf(*h, "Canvas/Phone/Chat/Opening").position.y}),
                              spriteColour(*h, "screenBg")));
  // Above the phone: the room, with Mia in it.
  float top = phone.position.y + phone.size.y / 2;
  EXPECT_GT(screen.count({540, (1920 + top) / 2}, {1080, 1920 - top}, pink), 2000);
  // Drawn over her: the screen below its header (where the heart, pink too, moves) shows
  // nothing of her.
  const ScreenRect& header = rectOf(*h, "Canvas/Phone/Header");
  const float screenBottom = display.position.y - display.size.y / 2;
  const float headerBottom = header.position.y - header.size.y / 2;
  EXPECT_EQ(screen.count({display.position.x, (screenBottom + headerBottom) / 2},
                         {display.size.x, headerBottom - screenBottom}, pink),
            0);
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryChatLevel, ::testing::Range(1, 8),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });

TEST(ChatLevelRender, TheLevelTextIsDrawnInsideItsRectangleOnceItIsSet) {
  test::Offscreen screen;
  auto h = level(1);
  const ScreenText& text = h->component<ScreenText>("Canvas/LevelText");
  const ScreenRect& rect = rectOf(*h, "Canvas/LevelText");
  auto ink = [&](std::array<uint8_t, 4> p) { return test::near(p, text.color, 40); };
  screen.shoot(h->engine());
  EXPECT_EQ(text.text(), "");
  EXPECT_EQ(screen.count(rect, ink), 0);
  h->frames(1);
  screen.shoot(h->engine());
  EXPECT_EQ(text.text(), "LEVEL 1");
  EXPECT_GT(screen.count(rect, ink), 150);
  // And nowhere else near it: the string fits its rectangle.
  EXPECT_EQ(screen.count(Vec2(rect.position), rect.size + Vec2(200, 120), ink),
            screen.count(rect, ink));
}

// Mom's answer first shows its loading box, in the slot the chat column gives it below
// Mia's bubble; before its time that slot shows the empty screen.
TEST(ChatLevelRender, ABubbleIsHiddenBeforeItsTimeAndShownAfter) {
  test::Offscreen screen;
  auto run = [](double beforeShown) {
    auto h = level(1);
    h->runFor(2.0);
    h->component<Button>("Canvas/Phone/Buttons1/Answer1").press();
    h->runFor(beforeShown);
    return h;
  };
  auto first = run(5.0);
  std::optional<double> shown = first->whenActive("Canvas/Phone/Chat/chatbox2");
  ASSERT_TRUE(shown);

  auto after = run(*shown - 2.0 + 0.3);  // past its fade-in
  const ScreenRect& box = rectOf(*after, "Canvas/Phone/Chat/chatbox2/Loading");
  Vec2 probe{box.position.x, box.position.y + box.size.y / 2 - 5};
  screen.shoot(after->engine());
  EXPECT_TRUE(test::looksLike(screen.at(probe), spriteColour(*after, "loading")));

  auto before = run(*shown - 2.0 - 2 * first->dt());
  screen.shoot(before->engine());
  EXPECT_TRUE(test::looksLike(screen.at(probe), spriteColour(*before, "screenBg")));
}

TEST(ChatLevelRender, TheWinPanelsButtonShowsItsColourAfterAWinAndNotBefore) {
  test::Offscreen screen;
  auto h = level(1);
  const ScreenRect& button = rectOf(*h, "Canvas/Win/Continue");
  // On the button's vertical centre line, above its label.
  Vec2 probe{button.position.x, button.position.y + button.size.y * 0.35f};
  const Vec4 colour = spriteColour(*h, "panelButton");
  h->runFor(2.0);
  screen.shoot(h->engine());
  EXPECT_FALSE(test::near(screen.at(probe), colour, 20));
  h->component<Button>("Canvas/Phone/Buttons1/Answer1").press();
  h->runFor(10.0);
  ASSERT_TRUE(h->object("Canvas/Win").activeInHierarchy());
  screen.shoot(h->engine());
  EXPECT_TRUE(test::looksLike(screen.at(probe), colour));
  EXPECT_TRUE(
      test::looksLike(screen.at(Vec2(button.position) - Vec2(button.size.x * 0.4f, 0)), colour));
}

// Pointer presses and releases queued for the next frame.
class Pointer : public InputSource {
 public:
  std::vector<Input::PointerEvent> queued;
  void apply(Engine& engine) override {
    for (const auto& e : queued) engine.input().pointerEvent(e.button, e.down, e.position);
    queued.clear();
  }
};

// The win panel fades in (its flag flips at its traced time), and its button is darker
// while the pointer holds it; released off the button it acts not and looks as before.
TEST(ChatLevelRender, APanelFadesInAndItsButtonIsDarkerWhileHeld) {
  test::Offscreen screen;
  auto h = level(1);
  Pointer pointer;
  h->engine().setInputSource(&pointer);
  const ScreenRect& card = rectOf(*h, "Canvas/Win/Card");
  const Vec2 cardProbe = Vec2(card.position) + Vec2(-card.size.x * 0.4f, 0);
  const ScreenRect& button = rectOf(*h, "Canvas/Win/Continue");
  const Vec2 buttonProbe{button.position.x, button.position.y + button.size.y * 0.35f};
  h->runFor(2.0);
  h->component<Button>("Canvas/Phone/Buttons1/Answer1").press();
  while (!h->object("Canvas/Win").activeSelf()) h->frames(1);
  h->runFor(0.09);
  screen.shoot(h->engine());
  EXPECT_FALSE(test::near(screen.at(cardProbe), spriteColour(*h, "panelWin"), 20)) << "halfway in";
  h->runFor(0.2);
  screen.shoot(h->engine());
  EXPECT_TRUE(test::looksLike(screen.at(cardProbe), spriteColour(*h, "panelWin")));

  const Vec4 colour = spriteColour(*h, "panelButton");
  pointer.queued.push_back({0, true, Vec2(button.position)});
  h->frames(1);
  screen.shoot(h->engine());
  EXPECT_TRUE(test::looksLike(screen.at(buttonProbe), Vec4(Vec3(colour) * 0.78f, 1.0f)));
  pointer.queued.push_back({0, false, Vec2(button.position) + Vec2(0, button.size.y)});
  h->frames(2);
  screen.shoot(h->engine());
  EXPECT_TRUE(test::looksLike(screen.at(buttonProbe), colour));
  EXPECT_EQ(h->loads().size(), 1u);
}

// A key's preview lives 0.2 s, the length of a fade: it shows at once, not as a ghost.
TEST(ChatLevelRender, AKeysPreviewShowsAtOnceUnderATap) {
  test::Offscreen screen;
  auto h = level(5);
  h->runFor(10.0);
  const ScreenRect& preview = rectOf(*h, "Canvas/Phone/Keyboard/Row1/E/Popup");
  const Vec2 probe = Vec2(preview.position) + Vec2(-preview.size.x * 0.35f, 0);
  h->component<Button>("Canvas/Phone/Keyboard/Row1/E").press();
  h->frames(1);
  ASSERT_TRUE(h->object("Canvas/Phone/Keyboard/Row1/E/Popup").activeSelf());
  screen.shoot(h->engine());
  EXPECT_TRUE(test::looksLike(screen.at(probe), spriteColour(*h, "keyPopup")));
}

// A level reached by Continue comes in from black over a quarter of a second, counted from
// its load however seldom frames are drawn (screenshots draw only the frames asked for).
TEST(ChatLevelRender, ASceneLoadedDuringTheRunFadesInFromBlack) {
  const Vec2 probe{540, 1500};  // the room's wall, above the phone
  auto brightness = [](std::array<uint8_t, 4> p) { return p[0] + p[1] + p[2]; };
  test::Offscreen screen;
  auto continued = [&](double after) {
    auto h = level(1);
    h->runFor(1.0);
    screen.shoot(h->engine());  // level 1 drawn, then none till the moment asked for
    h->call("Level#L1.Continue");
    h->frames(1);
    h->runFor(after);
    return h;
  };
  auto late = continued(0.3);
  ASSERT_EQ(late->loads().back(), 2);
  const int settled = (screen.shoot(late->engine()), brightness(screen.at(probe)));
  late->runFor(1.0);
  EXPECT_EQ((screen.shoot(late->engine()), brightness(screen.at(probe))), settled);
  auto early = continued(0.1);
  EXPECT_LT((screen.shoot(early->engine()), brightness(screen.at(probe))), settled * 0.75);
}

}  // namespace
}  // namespace ts
