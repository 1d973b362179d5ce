#pragma once
// A minimal chat level scene for the level controller tests: one controller of the given
// class on "Level", a fully wired phone on "Canvas/Phone", the win and lose panels (hidden),
// the level text, a camera ("Camera"), the girl ("Girl") and level 6's character ("Sam").
//
// At the start the bubbles (chatbox2..5, vintu) and prompts are hidden; the reply groups and
// the pictures are shown, except Buttons1 of L1, which its opening sequence shows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/Harness.h"

namespace ts::test::level {

inline const std::vector<std::string> kControllers = {"L1", "l2", "l3", "l4", "l5", "l6", "l7"};

inline bool hasCam(const std::string& cls) { return cls != "l3" && cls != "l7"; }

// `extraFields`: more fields of the controller (e.g. "\"win\": true"); `extraObjects`: more
// root objects, as a comma-separated JSON list body.
inline std::string scene(const std::string& cls, const std::string& extraFields = "",
                         const std::string& extraObjects = "") {
  std::string controller = R"({"type": ")" + cls + R"(", "winOb": "Canvas/Win", "looseOb": "Canvas/Lose",
      "MobileHandler": "Canvas/Phone#MobileHandler", "leveltxt": "Canvas/LevelText#ScreenText")";
  if (hasCam(cls)) controller += R"(, "cam": "Camera#AnimationController")";
  if (cls == "l6") controller += R"(, "animator": "Sam#AnimationController")";
  if (!extraFields.empty()) controller += ", " + extraFields;
  controller += "}";

  std::string buttons1Active = cls == "L1" ? "false" : "true";
  std::string objects = R"(
    {"name": "Level", "components": [)" + controller + R"(]},
    {"name": "Camera", "components": [{"type": "AnimationController"}]},
    {"name": "Girl", "components": [{"type": "AnimationController"}]},
    {"name": "Sam", "components": [{"type": "AnimationController"}]},
    {"name": "Canvas", "children": [
      {"name": "LevelText", "components": [{"type": "ScreenText"}]},
      {"name": "Win", "active": false},
      {"name": "Lose", "active": false},
      {"name": "Phone", "components": [{"type": "MobileHandler",
          "chatbox2": "Canvas/Phone/chatbox2", "chatbox3": "Canvas/Phone/chatbox3",
          "vintu": "Canvas/Phone/vintu", "chatbox4": "Canvas/Phone/chatbox4",
          "chatbox5": "Canvas/Phone/chatbox5",
          "textHolder": "Canvas/Phone/TextHolder#ScreenText",
          "animator": "Canvas/Phone/Screen#AnimationController",
          "img": "Canvas/Phone/img", "v2": "Canvas/Phone/v2", "V3": "Canvas/Phone/V3",
          "one": "Canvas/Phone/one", "two": "Canvas/Phone/two", "three": "Canvas/Phone/three",
          "fill": "Canvas/Phone/Fill#ScreenImage", "imo": "Canvas/Phone/Emoji#ScreenImage",
          "p1": "Canvas/Phone/P1#ScreenRect", "p2": "Canvas/Phone/P2#ScreenRect",
          "p3": "Canvas/Phone/P3#ScreenRect",
          "fillerAnim": "Canvas/Phone/Fill#AnimationController",
          "girl": "Girl#AnimationController",
          "Buttons1": "Canvas/Phone/Buttons1", "Buttons2": "Canvas/Phone/Buttons2",
          "Buttons3": "Canvas/Phone/Buttons3", "Buttons4": "Canvas/Phone/Buttons4",
          "recent": "Canvas/Phone/Recent#ScreenImage", "changedImg": "changed"}],
        "children": [
          {"name": "chatbox2", "active": false}, {"name": "chatbox3", "active": false},
          {"name": "vintu", "active": false}, {"name": "chatbox4", "active": false},
          {"name": "chatbox5", "active": false},
          {"name": "TextHolder", "components": [{"type": "ScreenText"}]},
          {"name": "Screen", "components": [{"type": "AnimationController"}]},
          {"name": "img"}, {"name": "v2"}, {"name": "V3"},
          {"name": "one", "active": false}, {"name": "two", "active": false},
          {"name": "three", "active": false},
          {"name": "Fill", "components": [{"type": "ScreenImage", "filled": true, "fillAmount": 0},
                                          {"type": "AnimationController"}]},
          {"name": "Emoji", "components": [{"type": "ScreenRect"}, {"type": "ScreenImage"}]},
          {"name": "P1", "components": [{"type": "ScreenRect"}]},
          {"name": "P2", "components": [{"type": "ScreenRect"}]},
          {"name": "P3", "components": [{"type": "ScreenRect"}]},
          {"name": "Buttons1", "active": )" + buttons1Active + R"(},
          {"name": "Buttons2"}, {"name": "Buttons3"}, {"name": "Buttons4"},
          {"name": "Recent", "components": [{"type": "ScreenImage", "sprite": "old"}]}
        ]}
    ]})";
  if (!extraObjects.empty()) objects += ",\n" + extraObjects;
  return R"({"scene": "level-)" + cls + R"(",
    "assets": {"sprites": {"old": {"color": [1, 1, 1, 1]}, "changed": {"color": [1, 0.4, 0.5, 1]}}},
    "objects": [)" + objects + "]}";
}

// A scene with nothing in it (the boot scene of a test build, or filler).
inline std::string empty(const std::string& name = "empty") {
  return R"({"scene": ")" + name + R"(", "objects": []})";
}

// The choice operation that wins each level.
inline std::string choiceOf(const std::string& cls) {
  return cls == "l2" || cls == "l4" ? "OnHideMid" : "Chat1";
}

// The reply group each controller's GameOver hides.
inline std::string lostGroupOf(const std::string& cls) {
  if (cls == "l3") return "Buttons2";
  if (cls == "L1" || cls == "l5" || cls == "l7") return "Buttons1";
  return "Buttons3";
}

// What the player can see change, in trace order: "show P", "hide P", "play P State",
// "sprite P Name", "text P Text", each with its scene time.
struct Seen {
  std::string what;
  double st;
};

inline std::vector<Seen> visibleSince(const SceneHarness& h, size_t mark) {
  std::vector<Seen> out;
  std::vector<TraceEvent> all = h.events();
  for (size_t i = mark; i < all.size(); ++i) {
    const TraceEvent& e = all[i];
    std::string obj = e.str("obj");
    if (e.ev == "active") out.push_back({(e.flag("on") ? "show " : "hide ") + obj, e.st});
    else if (e.ev == "play") out.push_back({"play " + obj + " " + e.str("name"), e.st});
    else if (e.ev == "sprite") out.push_back({"sprite " + obj + " " + e.str("sprite"), e.st});
    else if (e.ev == "text") out.push_back({"text " + obj + " " + e.str("text"), e.st});
  }
  return out;
}

inline std::string describe(const std::vector<Seen>& seen) {
  std::string s;
  for (const Seen& v : seen) s += "  " + std::to_string(v.st) + "  " + v.what + "\n";
  return s;
}

// An expected change, at `at` seconds after some origin.
struct Expect {
  std::string what;
  double at;
};

// The changes seen since `mark` are exactly `expected`, in order, each at origin + at to
// within one frame.
inline void expectTimeline(const SceneHarness& h, size_t mark, double origin,
                           const std::vector<Expect>& expected, double dt) {
  std::vector<Seen> seen = visibleSince(h, mark);
  std::string want;
  for (const Expect& e : expected) want += "  " + std::to_string(origin + e.at) + "  " + e.what + "\n";
  ASSERT_EQ(seen.size(), expected.size()) << "seen:\n" << describe(seen) << "expected:\n" << want;
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].what, expected[i].what) << "change " << i << "; seen:\n" << describe(seen);
    EXPECT_NEAR(seen[i].st, origin + expected[i].at, dt) << seen[i].what;
  }
}

}  // namespace ts::test::level
