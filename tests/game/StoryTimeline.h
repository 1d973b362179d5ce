#pragma once
// The story scenes' timelines as their step tables give them, and the means to compare a
// trace with them. Shared by the scripts' tests (run in process) and the replay tests (run
// the executable), so both hold the game to the same tables.
//
// A step is written as the trace shows it: "show P" / "hide P", "bool P name on|off",
// "trigger P name", "enable P Class" / "disable P Class", "timescale V", "tween P kind" (a
// tween starting), "log message", "load N" (a scene requested; its time is the old scene's
// clock in the frame it happened, see sceneClock).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"

namespace ts::test::story {

struct Step {
  double at;  // scaled seconds since the scene started
  std::string what;
};

inline std::string fmt(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// The event in the words of the tables, or "" for events the tables do not speak of.
inline std::string describe(const TraceEvent& e) {
  const std::string obj = e.has("obj") ? e.str("obj") : "";
  if (e.ev == "active") return (e.flag("on") ? "show " : "hide ") + obj;
  if (e.ev == "bool") return "bool " + obj + " " + e.str("name") + (e.flag("on") ? " on" : " off");
  if (e.ev == "trigger") return "trigger " + obj + " " + e.str("name");
  if (e.ev == "enabled") return (e.flag("on") ? "enable " : "disable ") + obj + " " + e.str("comp");
  if (e.ev == "timescale") return "timescale " + fmt(e.num("value"));
  if (e.ev == "tween" && e.str("phase") == "start") return "tween " + obj + " " + e.str("kind");
  if (e.ev == "log") return "log " + e.str("msg");
  if (e.ev == "load") return "load " + fmt(e.num("scene"));
  return "";
}

// The index in the build of a scene file ("scenes/story-house.json"); fails the test when
// the build does not list it.
inline int sceneIndex(const std::string& file) {
  std::vector<std::string> build = SceneManager::readBuildFile(sourcePath("assets/build.json"));
  for (size_t i = 0; i < build.size(); ++i)
    if (build[i].size() >= file.size() && build[i].compare(build[i].size() - file.size(), file.size(), file) == 0)
      return static_cast<int>(i);
  ADD_FAILURE() << file << " is not in assets/build.json";
  return -1;
}

// The events of one visit to scene `index`: from its load up to and including the next load.
inline std::vector<TraceEvent> visit(const std::vector<TraceEvent>& all, int index) {
  std::vector<TraceEvent> out;
  bool in = false;
  for (const TraceEvent& e : all) {
    if (e.ev == "load") {
      if (in) {
        out.push_back(e);
        break;
      }
      in = static_cast<int>(e.num("scene")) == index;
    }
    if (in) out.push_back(e);
  }
  return out;
}

// The scene's clock at the end of frame `f`, counted from its load event: each frame adds dt
// unless the time scale in force at its start is 0 (a scale set in a frame acts from the next).
inline double sceneClock(const std::vector<TraceEvent>& events, long long f, double dt) {
  long long from = events.front().f;
  double clock = 0, scale = 1;
  size_t i = 0;
  for (long long frame = from + 1; frame <= f; ++frame) {
    for (; i < events.size() && events[i].f < frame; ++i)
      if (events[i].ev == "timescale") scale = events[i].num("value");
    clock += dt * scale;
  }
  return clock;
}

struct Seen {
  double at;
  std::string what;
};

// What the tables speak of, in trace order, after the scene's own load.
inline std::vector<Seen> seen(const std::vector<TraceEvent>& events, double dt) {
  std::vector<Seen> out;
  for (size_t i = 1; i < events.size(); ++i) {
    std::string what = describe(events[i]);
    if (what.empty()) continue;
    double at = events[i].ev == "load" ? sceneClock(events, events[i].f, dt) : events[i].st;
    out.push_back({at, what});
  }
  return out;
}

inline std::string listing(const std::vector<Seen>& s) {
  std::string out;
  for (const Seen& x : s) out += "  " + fmt(x.at) + "  " + x.what + "\n";
  return out;
}

// The trace matches the table step for step, in order, each within one frame. A load is
// requested by a step at its time and happens at the end of that frame, so the clock then
// may be up to one frame later.
inline void expectTimeline(const std::vector<TraceEvent>& events, const std::vector<Step>& table, double dt) {
  ASSERT_FALSE(events.empty()) << "the scene was never loaded";
  std::vector<Seen> got = seen(events, dt);
  std::string want;
  for (const Step& s : table) want += "  " + fmt(s.at) + "  " + s.what + "\n";
  ASSERT_EQ(got.size(), table.size()) << "trace:\n" << listing(got) << "table:\n" << want;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].what, table[i].what) << "step " << i << "; trace:\n" << listing(got);
    if (got[i].what.rfind("load ", 0) == 0) {
      // 1e-5: a run's --dt has nine decimals, so over a long scene its clock and this one
      // part by up to a microsecond.
      EXPECT_GE(got[i].at, table[i].at - 1e-5) << got[i].what;
      EXPECT_LT(got[i].at, table[i].at + dt + 1e-5) << got[i].what;
    } else {
      EXPECT_NEAR(got[i].at, table[i].at, dt) << got[i].what;
    }
  }
}

inline std::vector<Step> join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// --------------------------------------------------------------------------- the scenes

inline const std::string kHouse = "scenes/story-house.json";
inline const std::string kWindow = "scenes/story-window.json";
inline const std::string kTransition = "scenes/story-window-transition.json";
inline const std::string kSofa = "scenes/story-sofa.json";
inline const std::string kCar = "scenes/story-car.json";
inline const std::string kFrontDoor = "scenes/story-front-door.json";
inline const std::string kEnd = "scenes/story-end.json";

// The opening house scene up to the first freeze, the stretch between the two freezes, and
// from the second freeze to the load. `resume` is what a resume adds to the trace: the
// "timescale 1" of allow, and for the panel's button the panel hiding.
inline std::vector<Step> houseUntilFirstFreeze() {
  return {{4.5, "bool Mom ONCE off"},
          {5.5, "show Canvas/FirstPause"},
          {5.5, "timescale 0"},
          {5.5, "bool Nanny once on"},
          {5.5, "show Cameras/HandOver"}};
}

inline std::vector<Step> houseBetweenFreezes() {
  return {{6.5, "hide Mom/Rig/ArmR/Hand/MomPaper"},
          {6.5, "show Nanny/Rig/ArmR/Hand/NannyPaper"},
          {6.5, "bool Mom taken on"},
          {8.5, "bool Nanny once off"},
          {9.7, "show Cameras/DoorView"},
          {9.7, "tween Mom rotate"},
          {10.7, "bool Mom walk on"},
          {10.7, "tween Mom move"},
          {12.2, "bool Mom walk off"},
          {12.7, "tween FrontDoor rotate"},  // chain 1
          {13.2, "bool Mom walk on"},
          {13.2, "tween Mom move"},
          {15.2, "bool Mom walk off"},
          {15.2, "show Cameras/NannyClose"},
          {15.2, "tween FrontDoor rotate"},
          {15.7, "tween Mom move"},  // chain 4: a pause where she stands
          {17.7, "show Canvas/SecondPause"},
          {17.7, "timescale 0"},
          {17.7, "bool Nanny thro on"},
          {17.7, "tween Mom move"}};
}

inline std::vector<Step> houseAfterSecondFreeze() {
  return {{19.7, "show Nanny/Rig/ArmL/Hand/Mobile"},  // chain 6
          {19.7, "bool Nanny thro off"},
          {19.7, "bool Nanny calling on"},
          {19.7, "show Leo"},
          {19.7, "tween Mom move"},
          {23.7, "hide Cameras/NannyClose"},
          {23.7, "bool Nanny calling off"},
          {23.7, "tween Mom move"},
          {25.7, "tween FrontDoor rotate"},
          {26.2, "bool Leo waik on"},  // chain 9
          {26.2, "hide Nanny/Rig/ArmL/Hand/Mobile"},
          {26.2, "tween Leo move"},
          {26.9, "show Cameras/Entrance"},  // step 9
          {27.8, "log stop"},
          {27.8, "bool Leo waik off"},
          {27.8, "bool Nanny exite on"},
          {28.2, "tween FrontDoor rotate"},  // chain 10
          {29.4, "load 1"}};
}

// `first` and `second`: what each resume adds to the trace (allow's "timescale 1"; through
// the panel's button also the panel hiding).
inline std::vector<Step> house(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  auto at = [](double t, const std::vector<std::string>& what) {
    std::vector<Step> out;
    for (const std::string& w : what) out.push_back({t, w});
    return out;
  };
  return join(join(join(join(houseUntilFirstFreeze(), at(5.5, first)), houseBetweenFreezes()), at(17.7, second)),
              houseAfterSecondFreeze());
}

inline std::vector<Step> windowStory() {
  return {{1.3, "hide Canvas/Effect"},
          {1.8, "show Cameras/Window"},
          {2.8, "tween Leo lookAt"},
          {2.8, "tween Leo move"},
          {2.8, "tween Window/WingA rotate"},
          {2.8, "tween Window/WingB rotate"},
          {3.2, "tween Leo rotate"},
          {3.2, "bool Leo jubp on"},
          {4.7, "bool Mia runing on"},
          {6.2, "show Cameras/Garden"},
          {8.7, "show Canvas/Caught"}};
}

// The garden camera's returns: one each time a contact with Leo (layer 8) ends, at the time
// physics reports it.
inline std::vector<Step> cameraReturns(const std::vector<TraceEvent>& events) {
  std::vector<Step> out;
  for (const TraceEvent& e : events)
    if (e.ev == "contact" && !e.flag("on") && e.str("obj") == "Cameras/Garden")
      out.push_back({e.st, "tween Cameras/Garden moveLocal"});
  return out;
}

// Two tables merged by time; at equal times `a` comes first.
inline std::vector<Step> byTime(std::vector<Step> a, const std::vector<Step>& b) {
  for (const Step& s : b) {
    auto it = a.begin();
    while (it != a.end() && it->at <= s.at + 1e-9) ++it;
    a.insert(it, s);
  }
  return a;
}

inline std::vector<Step> windowTransition() { return {{1, "show Canvas/Effect"}, {4, "load 2"}}; }

inline std::vector<Step> car() {
  return {{0, "tween Car move"},
          {2, "enable Car AnimationController"},
          {2, "show Mom"},
          {7, "hide Mom"},
          {7, "show MomWalking"},
          {7, "bool MomWalking WALK on"},
          {7, "tween MomWalking lookAt"},
          {7, "tween MomWalking move"},
          {8.6, "bool MomWalking WALK off"},
          {9.4, "load 3"}};
}

inline std::vector<Step> frontDoor() {
  return {{1, "tween FrontDoor rotate"},
          {2.2, "tween Rosa move"},
          {2.2, "bool Rosa waik on"},
          {3.85, "bool Rosa waik off"},
          {4.85, "tween FrontDoor rotate"},
          {6.05, "load 4"}};
}

// "The end" at 2.3 s, and the panel with Continue 3 s later.
inline std::vector<Step> ending() {
  return {{2.3, "bool Mom allow on"}, {2.3, "show Cameras/Close"}, {8.3, "show Cameras/Close/Won"}};
}

// One pillow placement of the sofa scene, from the hand showing it (`at`); `placeWait` is
// the wait after the "place" trigger.
inline std::vector<Step> placement(int k, double at, double placeWait, bool tutorial) {
  const std::string n = std::to_string(k);
  std::vector<Step> out{{at, "show Hand"}, {at, "hide Pillows/Pillow" + n}, {at + 1, "enable Hand/Pillow Outline"}};
  if (tutorial) out.push_back({at + 1, "show Canvas/Tap"});
  out.push_back({at + 1.5, "tween Hand/Pillow scale"});
  if (tutorial) out.push_back({at + 1.5, "hide Canvas/Tap"});
  out.push_back({at + 1.7, "tween Hand/Pillow scale"});  // the bounce's way back
  out.push_back({at + 2, "trigger Rosa place" + n});
  out.push_back({at + 2, "trigger Couch" + n + " one"});
  if (tutorial) out.push_back({at + 2, "tween Mia moveX"});
  double done = at + 2 + placeWait;
  out.push_back({done, "hide Hand"});
  out.push_back({done, "show Pillows/Pillow" + n});
  out.push_back({done, "disable Hand/Pillow Outline"});
  return out;
}

inline std::vector<Step> sofaDelay() {
  std::vector<Step> out{{2, "hide Canvas/Tutorial"}, {2, "trigger Rosa one"}, {2, "enable Couch1 AnimationController"}};
  out = join(out, placement(1, 3.5, 0.95, true));
  return join(out, {{7.5, "tween Mia rotate"},
                    {7.7, "tween Mia move"},
                    {8.7, "trigger Mia cry"},
                    {9.7, "show Cameras/MiaClose"},
                    {11.2, "show Canvas/Help"}});
}

// The couch change before pillow k (2..5) at `at`: the previous couch's toys go (children 1
// to 4 of the first couch, 1 to 3 of the others; child 0 stays), the next couch shows and
// the baby rolls.
inline std::vector<Step> couchChange(int k, double at) {
  static const char* const kNumbers[] = {"", "", "two", "three", "four", "five"};
  const std::string prev = "Couch" + std::to_string(k - 1);
  std::vector<Step> out{{at, std::string("trigger Rosa ") + kNumbers[k]}};
  for (int c = 1; c <= (k == 2 ? 4 : 3); ++c) out.push_back({at, "hide " + prev + "/Toy" + std::to_string(c)});
  out.push_back({at, "show Couch" + std::to_string(k)});
  out.push_back({at, "trigger Sam fall" + std::to_string(k - 1)});
  return out;
}

// funt at `at` and the JUST sequence it starts.
inline std::vector<Step> sofaJust(double at) {
  std::vector<Step> out{{at, "hide Canvas/Help"},
                        {at, "hide Cameras/MiaClose"},
                        {at + 1, "trigger Rosa pickup"},
                        {at + 1, "trigger Mia pickup"},
                        {at + 5, "hide Mia/Bear"},
                        {at + 5, "hide Mia/Rig/TearL"},
                        {at + 5, "hide Mia/Rig/TearR"},
                        {at + 5, "show Sam"}};
  const double change[] = {0, 0, 6, 12, 18.3, 24.6};
  const double placeWait[] = {0, 0.95, 0.5, 0.8, 0.8, 0.8};
  for (int k = 2; k <= 5; ++k)
    out = join(join(out, couchChange(k, at + change[k])), placement(k, at + change[k] + 1.5, placeWait[k], false));
  out.push_back({at + 30.4, "show Stars"});
  out.push_back({at + 32.4, "show Canvas/Won"});  // its Continue goes on in the build
  return out;
}

}  // namespace ts::test::story
