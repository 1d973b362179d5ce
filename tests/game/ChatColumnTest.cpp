// The phone's chat column (bubbles stacked in the order they appeared, scrolled by whole
// bubbles) and the keyboard's delete key with the hardware Backspace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/overlay/Overlay.h"
#include "game/phone/ChatColumn.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// A column from y 1000 down to 500, spacing 10; bubbles A (100 tall), B (200), C (100), each
// with a text child 20 pixels below its own centre, all hidden at first.
std::string columnScene(float columnHeight = 500) {
  auto bubble = [](const char* name, float h) {
    return std::string(R"({"name": ")") + name + R"(", "active": false, "components": [
        {"type": "ScreenRect", "position": [300, 4000], "size": [200, )" + std::to_string(h) + R"(]}],
      "children": [{"name": "Text", "components": [
        {"type": "ScreenRect", "position": [300, 3980], "size": [180, 40]}]}]})";
  };
  return R"({"scene": "chat", "objects": [{"name": "Chat", "components": [
      {"type": "ScreenRect", "position": [540, )" + std::to_string(1000 - columnHeight / 2) +
         R"(], "size": [900, )" + std::to_string(columnHeight) + R"(]},
      {"type": "ChatColumn", "spacing": 10}], "children": [)" +
         bubble("A", 100) + "," + bubble("B", 200) + "," + bubble("C", 100) + "]}]}";
}

struct Column {
  SceneHarness h;
  explicit Column(float height = 500) : h({columnScene(height)}) { h.frames(1); }
  void show(const char* name, bool on = true) {
    h.object(std::string("Chat/") + name).setActive(on);
    h.frames(1);
  }
  float y(const std::string& path) { return h.component<ScreenRect>("Chat/" + path).position.y; }
};

TEST(ChatColumn, StacksShownBubblesFromTheTopInTheOrderTheyAppearedAndMovesTheirChildren) {
  Column c;
  c.show("C");
  c.show("A");
  EXPECT_FLOAT_EQ(c.y("C"), 950);
  EXPECT_FLOAT_EQ(c.y("C/Text"), 930);
  EXPECT_FLOAT_EQ(c.y("A"), 840);  // 1000 - 100 - 10 - 50
  EXPECT_FLOAT_EQ(c.y("A/Text"), 820);
  EXPECT_FLOAT_EQ(c.y("B"), ChatColumn::kOutOfSight);  // hidden ones are left where they are

  c.show("C", false);  // the gap closes
  EXPECT_FLOAT_EQ(c.y("A"), 950);
  c.show("C");  // shown again: it joins at the end
  EXPECT_FLOAT_EQ(c.y("A"), 950);
  EXPECT_FLOAT_EQ(c.y("C"), 840);
}

TEST(ChatColumn, ScrollsByWholeBubblesKeepingTheNewestThatFit) {
  Column c;
  c.show("A");
  c.show("B");
  c.show("C");  // 100 + 200 + 100 + 2 * 10 = 420 fits in 500
  EXPECT_FLOAT_EQ(c.y("A"), 950);
  EXPECT_FLOAT_EQ(c.y("C"), 1000 - 100 - 10 - 200 - 10 - 50);

  Column small(350);  // B and C (310) fit, A goes out of sight with its child
  small.show("A");
  small.show("B");
  small.show("C");
  EXPECT_FLOAT_EQ(small.y("A"), ChatColumn::kOutOfSight);
  EXPECT_FLOAT_EQ(small.y("A/Text"), ChatColumn::kOutOfSight - 20);
  EXPECT_FLOAT_EQ(small.y("B"), 900);
  EXPECT_FLOAT_EQ(small.y("C"), 740);

  Column tiny(150);  // B alone is taller than the column: it still shows, from the top
  tiny.show("B");
  EXPECT_FLOAT_EQ(tiny.y("B"), 900);
}

// A rectangle gone from a shown bubble or from the column itself ends that frame's layout
// with an error naming the object; the game goes on, and the layout comes back with it.
TEST(ChatColumn, AMissingRectangleIsReportedByNameNotACrash) {
  for (const char* gone : {"A", "B", ""}) {
    Column c;
    c.show("A");
    c.show("B");
    const std::string path = *gone ? std::string("Chat/") + gone : std::string("Chat");
    SceneObject& o = c.h.object(path);
    o.removeComponentNow(*o.getComponent<ScreenRect>());
    c.h.frames(2);
    const std::vector<std::string> errors = c.h.logLines("error");
    ASSERT_FALSE(errors.empty()) << path;
    EXPECT_NE(errors.back().find("ChatColumn on Chat: " + path + " has no ScreenRect"), std::string::npos)
        << errors.back();
    if (*gone) {
      c.h.object(path).setActive(false);  // hidden, it leaves the column
      c.h.frames(1);
      EXPECT_FLOAT_EQ(c.y(*gone == 'A' ? "B" : "A"), 1000 - (*gone == 'A' ? 100 : 50));
    }
  }
}

// A child without a rectangle is not a bubble: it stays out of the stack, and nothing is
// reported (only a rectangle lost after joining is an error).
TEST(ChatColumn, AChildWithoutARectangleNeverJoins) {
  Column c;
  SceneObject& decoration = c.h.object("Chat/C");
  decoration.removeComponentNow(*decoration.getComponent<ScreenRect>());
  c.show("C");
  c.show("A");
  EXPECT_TRUE(c.h.logLines("error").empty());
  EXPECT_FLOAT_EQ(c.y("A"), 950);
}

// --- the delete key ----------------------------------------------------------------------

class Keys : public InputSource {
 public:
  std::vector<Key> queued;
  void apply(Engine& engine) override {
    for (Key k : queued) engine.input().pressKey(k);
    queued.clear();
  }
};

const char* kKeyboard = R"({"scene": "keys", "objects": [
    {"name": "Field", "components": [{"type": "ScreenText", "text": ""}]},
    {"name": "Delete", "components": [{"type": "DeleteKey", "textField": "Field#ScreenText"}]}]})";

struct DeleteRow {
  const char* before;
  const char* after;
};

class DeleteKeyCases : public ::testing::TestWithParam<DeleteRow> {};
INSTANTIATE_TEST_SUITE_P(DeleteKey, DeleteKeyCases,
                         ::testing::Values(DeleteRow{"not tonigh", "not tonig"}, DeleteRow{"a", ""},
                                           DeleteRow{"", ""}, DeleteRow{"caf\xC3\xA9", "caf"},
                                           DeleteRow{"5\xE2\x82\xAC", "5"}, DeleteRow{"see ", "see"}));

// A tap on the key and the hardware Backspace each remove one whole character.
TEST_P(DeleteKeyCases, ATapOrBackspaceRemovesTheLastCharacter) {
  for (bool hardware : {false, true}) {
    SceneHarness h({kKeyboard});
    Keys keys;
    h.engine().setInputSource(&keys);
    h.frames(1);
    h.component<ScreenText>("Field").setText(GetParam().before);
    if (hardware)
      keys.queued.push_back(Key::Backspace);
    else
      h.call("Delete#DeleteKey.Pressedbutton");
    h.frames(1);
    EXPECT_EQ(h.component<ScreenText>("Field").text(), GetParam().after) << (hardware ? "Backspace" : "tap");
    h.frames(3);  // a key held down does not repeat
    EXPECT_EQ(h.component<ScreenText>("Field").text(), GetParam().after);
  }
}

}  // namespace
