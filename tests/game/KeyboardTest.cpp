// The on-screen keyboard's keys (label and pop-up follow the phone's case flag, taps append
// the key's letters) and the chat bubbles' loading boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/phone/MobileHandler.h"
#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// A key "Key" with the given word writing into the phone's typed text, and a bubble
// "Bubble" (hidden) whose loading box gives way after 1 s.
std::string keyboardScene(const std::string& word) {
  // The l3 level supplies the phone whose TextHolder receives the typed text. The word goes into
  // the JSON unescaped, so it must not contain a quote or a backslash.
  return level::scene("l3", "", R"(
    {"name": "Key", "components": [
        {"type": "ScreenRect", "position": [100, 100], "size": [80, 80]},
        {"type": "Button", "onClick": ["Key#ButtonHandler.Pressedbutton"]},
        {"type": "ButtonHandler", "stringTxt": "Key/Label#ScreenText", "word": ")" + word + R"(",
         "typeText": "Key/Popup/Text#ScreenText", "typeBox": "Key/Popup",
         "textField": "Canvas/Phone/TextHolder#ScreenText"}],
     "children": [
        {"name": "Label", "components": [{"type": "ScreenText"}]},
        {"name": "Popup", "active": false, "children": [
            {"name": "Text", "components": [{"type": "ScreenText"}]}]}]},
    {"name": "Bubble", "active": false, "components": [
        {"type": "ChatHandler", "time": 1, "loadBox": "Bubble/Loading", "chatBox": "Bubble/Message"}],
     "children": [{"name": "Loading"}, {"name": "Message", "active": false}]})");
}

// Runs one frame on construction, so tests begin with the label already converted to the phone's
// initial lower case.
struct Keyboard {
  SceneHarness h;
  explicit Keyboard(const std::string& word = "A") : h({keyboardScene(word)}) { h.frames(1); }
  std::string label() { return h.component<ScreenText>("Key/Label").text(); }
  std::string popup() { return h.component<ScreenText>("Key/Popup/Text").text(); }
  std::string typed() { return h.component<ScreenText>("Canvas/Phone/TextHolder").text(); }
  // Calls the handler directly, without pointer input; APressOnTheKeysButtonTypes covers the route
  // through the button.
  void tap() { h.call("Key#ButtonHandler.Pressedbutton"); }
  void flipCase() { h.call("Canvas/Phone#MobileHandler.ToggleCase"); }
};

TEST(KeyboardKey, FollowsTheCaseFlagFromTheNextFrameAndTypesInIt) {
  Keyboard k("A");
  EXPECT_EQ(k.label(), "a");
  EXPECT_EQ(k.popup(), "a");
  k.tap();
  EXPECT_EQ(k.typed(), "a");
  k.flipCase();
  EXPECT_EQ(k.label(), "a");  // not before the next frame
  k.tap();                    // but a tap reads the flag at once
  k.h.frames(1);
  EXPECT_EQ(k.label(), "A");
  EXPECT_EQ(k.popup(), "A");
  k.tap();
  EXPECT_EQ(k.typed(), "aAA");  // letters already typed keep their case
}

TEST(KeyboardKey, ShowsTheWordUnchangedWhenTheSceneStarts) {
  Keyboard k("Ok");
  std::vector<std::string> labels;
  // Reads the trace from its beginning, since the unconverted word is gone from the label by the
  // time the constructor returns.
  for (const TraceEvent& e : k.h.events("text"))
    if (e.str("obj") == "Key/Label") labels.push_back(e.str("text"));
  EXPECT_EQ(labels, (std::vector<std::string>{"Ok", "ok"}));  // scene start, then the first frame
}

// Only the basic Latin letters change case; everything else is kept byte for byte.
TEST(KeyboardKey, ConvertsOnlyBasicLatinLetters) {
  struct Case {
    std::string word, lower, upper;
  };
  // In UTF-8 the letters ß, É and ÿ are multi-byte sequences outside the ASCII range, so they stay
  // as they are in both directions: "Élan 42" keeps its capital in the lower-case column, and "ÿz"
  // becomes "ÿZ".
  for (const Case& c : std::vector<Case>{{"Hi!", "hi!", "HI!"},
                                         {"Straße", "straße", "STRAßE"},
                                         {"Élan 42", "Élan 42", "ÉLAN 42"},
                                         {"ÿz", "ÿz", "ÿZ"}}) {
    Keyboard k(c.word);
    EXPECT_EQ(k.label(), c.lower) << c.word;
    k.flipCase();
    k.h.frames(1);
    EXPECT_EQ(k.label(), c.upper) << c.word;
    k.tap();
    EXPECT_EQ(k.typed(), c.upper) << c.word;
  }
}

TEST(KeyboardKey, TwoQuickTapsTypeTwiceAndThePopupClosesAfterTheFirst) {
  Keyboard k("b");
  // The closing time is measured from the first tap, so this must be read before it.
  double t0 = k.h.engine().sceneTime();
  k.tap();
  EXPECT_TRUE(k.h.object("Key/Popup").activeSelf());
  EXPECT_FALSE(k.h.object("Key/Label").activeSelf());
  k.h.runFor(0.1);
  // The second tap lands while the pop-up is still open. It types another letter but does not
  // extend the showing: the close stays at t0 + 0.2 rather than moving to t0 + 0.3.
  k.tap();
  EXPECT_EQ(k.typed(), "bb");
  // Runs beyond the time at which a close counted from the second tap would come, so the final
  // state is settled when it is checked.
  k.h.runFor(0.5);
  auto closed = k.h.whenActive("Key/Popup", false);
  // Guards the dereference below, as the optional is empty if the pop-up never closed.
  ASSERT_TRUE(closed);
  EXPECT_NEAR(*closed, t0 + 0.2, k.h.dt());
  EXPECT_NEAR(*k.h.whenActive("Key/Label", true), t0 + 0.2, k.h.dt());
  EXPECT_FALSE(k.h.object("Key/Popup").activeSelf());
}

TEST(KeyboardKey, APressOnTheKeysButtonTypes) {
  Keyboard k("c");
  k.h.engine().input().pointerEvent(0, true, {100, 100});  // routed in this frame's input phase
  // Sends a press and a release at the key's ScreenRect position from within the frame. Together
  // with the press sent before it, this must still type only one letter.
  struct Press : InputSource {
    void apply(Engine& e) override {
      e.input().pointerEvent(0, true, {100, 100});
      e.input().pointerEvent(0, false, {100, 100});
    }
  } press;
  k.h.engine().setInputSource(&press);
  k.h.frames(1);
  // The source is a local that is destroyed before k, so the engine must let go of the pointer
  // first.
  k.h.engine().setInputSource(nullptr);
  EXPECT_EQ(k.typed(), "c");
}

TEST(ChatBubble, ShowsItsLoadingBoxForItsTimeOnTheFirstShowingOnly) {
  Keyboard k;
  k.h.runFor(0.5);
  k.h.object("Bubble").setActive(true);
  // The bubble starts hidden and its 1 s counts from this activation, not from the scene start
  // half a second earlier. The checks below allow two frames of delay.
  double shown = k.h.engine().sceneTime();
  k.h.runFor(2.0);
  EXPECT_NEAR(*k.h.whenActive("Bubble/Loading", false), shown + 1, k.h.dt() * 2);
  EXPECT_NEAR(*k.h.whenActive("Bubble/Message", true), shown + 1, k.h.dt() * 2);

  // Splits the trace here, so that the loop at the end sees only the second showing and not the
  // box changes of the first.
  size_t mark = k.h.events().size();
  k.h.object("Bubble").setActive(false);
  k.h.runFor(0.5);
  k.h.object("Bubble").setActive(true);
  k.h.runFor(2.0);
  // The message and loading boxes keep the state the first showing left them in, even though their
  // parent was switched off and on.
  EXPECT_TRUE(k.h.object("Bubble/Message").activeSelf());
  EXPECT_FALSE(k.h.object("Bubble/Loading").activeSelf());
  std::vector<TraceEvent> all = k.h.events();
  // The state checks above would miss a loading box that appeared briefly and went away again, so
  // every activation change since the mark must belong to the bubble itself.
  for (size_t i = mark; i < all.size(); ++i) {
    if (all[i].ev == "active") {
      EXPECT_EQ(all[i].str("obj"), "Bubble") << "the loading box came back";
    }
  }
}

}  // namespace
