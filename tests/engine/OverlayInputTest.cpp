// Pointer presses on the overlay: which button a press and release reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Shared by every PressProbe and the test body. The components are created from the scene text, so
// the test holds no pointer to them and reads the presses here, in the order they happened.
std::vector<std::string>& pressed() {
  static std::vector<std::string> names;
  return names;
}

class PressProbe : public SceneScript {
 public:
  std::string label;
  void Pressed() { pressed().push_back(label); }
  // The scene text depends on these strings: "label" is the JSON key that fills the field, and
  // "Pressed" ends each onClick path, as in "Probe#PressProbe.Pressed". Renaming either means
  // changing kScene too.
  static void describe(ClassBinder<PressProbe>& d) {
    d.field("label", &PressProbe::label).op("Pressed", &PressProbe::Pressed);
  }
};
TAPSTORY_CLASS(PressProbe)

// One pointer event per frame, from a list.
class PointerScript : public InputSource {
 public:
  struct Event {
    bool down;
    Vec2 at;
  };
  std::vector<Event> events;
  size_t next = 0;
  // Once the list is used up this does nothing, so further frames run without a new event. Each
  // event passes the same 0, so a press and its release belong to one pointer.
  void apply(Engine& engine) override {
    if (next < events.size()) {
      engine.input().pointerEvent(0, events[next].down, events[next].at);
      ++next;
    }
  }
};

// Two overlapping buttons, Back (drawn first) and Front, both at the middle of the screen;
// Side sits apart; Dead is not interactable; Kept is kept across loads.
const char* kScene = R"({"scene": "buttons", "objects": [
    {"name": "Probe", "components": [{"type": "PressProbe", "label": "probe"}]},
    {"name": "Kept", "components": [
        {"type": "PressProbe", "label": "kept"},
        {"type": "ScreenRect", "position": [540, 1700], "size": [200, 100]},
        {"type": "Button", "onClick": ["Kept#PressProbe.Pressed"]}]},
    {"name": "Canvas", "children": [
        {"name": "Back", "components": [
            {"type": "ScreenRect", "position": [540, 960], "size": [400, 400]},
            {"type": "Button", "onClick": ["Probe#PressProbe.Pressed"]}]},
        {"name": "Front", "components": [
            {"type": "PressProbe", "label": "front"},
            {"type": "ScreenRect", "position": [540, 960], "size": [200, 200]},
            {"type": "Button", "onClick": ["Canvas/Front#PressProbe.Pressed"]}]},
        {"name": "Side", "components": [
            {"type": "PressProbe", "label": "side"},
            {"type": "ScreenRect", "position": [100, 100], "size": [100, 100]},
            {"type": "Button", "onClick": ["Canvas/Side#PressProbe.Pressed"]}]},
        {"name": "Dead", "components": [
            {"type": "PressProbe", "label": "dead"},
            {"type": "ScreenRect", "position": [900, 100], "size": [100, 100]},
            {"type": "Button", "onClick": ["Canvas/Dead#PressProbe.Pressed"], "interactable": false}]}]}]})";

struct Case {
  const char* name;
  std::vector<PointerScript::Event> events;
  // Labels in press order, repeats included; empty when no button may fire.
  std::vector<std::string> expected;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Back covers y 760 to 1160 and Front only 860 to 1060, so y 1120 in kBackOnly hits Back alone.
// Resizing either button in kScene can break that.
const Vec2 kMiddle{540, 960}, kBackOnly{540, 1120}, kSide{100, 100}, kDead{900, 100}, kKept{540, 1700},
    kNowhere{1000, 1800};

const Case kCases[] = {
    {"TopmostOfOverlappingButtons", {{true, kMiddle}, {false, kMiddle}}, {"front"}},
    {"LowerButtonWhereTheTopOneEnds", {{true, kBackOnly}, {false, kBackOnly}}, {"probe"}},
    {"ReleasedOverAnotherButton", {{true, kMiddle}, {false, kSide}}, {}},
    {"PressedOutsideReleasedOverAButton", {{true, kNowhere}, {false, kSide}}, {}},
    {"TwoTapsPressTwice", {{true, kSide}, {false, kSide}, {true, kSide}, {false, kSide}}, {"side", "side"}},
    {"NotInteractable", {{true, kDead}, {false, kDead}}, {}},
    {"ButtonOfAnObjectKeptAcrossLoads", {{true, kKept}, {false, kKept}}, {"kept"}},
};

class OverlayPress : public ::testing::TestWithParam<Case> {};

TEST_P(OverlayPress, ReachesTheTopmostInteractableButtonUnderBothPressAndRelease) {
  const Case& c = GetParam();
  // The list is static and outlives a case, so presses of an earlier one would otherwise be
  // counted here.
  pressed().clear();
  test::SceneHarness h({kScene});
  h.engine().keepAcrossLoads(h.object("Kept"));
  PointerScript script;
  script.events = c.events;
  h.engine().setInputSource(&script);
  // One frame for each event and one more after the last: two taps are four events, so five
  // frames.
  h.frames(static_cast<int>(c.events.size()) + 1);
  // The script is declared after the harness and so destroyed before it; the engine must not keep
  // a pointer to it.
  h.engine().setInputSource(nullptr);
  EXPECT_EQ(pressed(), c.expected);
}

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayPress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ts
