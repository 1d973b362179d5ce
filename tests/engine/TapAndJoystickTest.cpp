// Taps through the view camera, the on-screen joystick and the secondary button: what a
// press reaches (a button, the joystick, a collider, nothing) and the axes a drag gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/overlay/Joystick.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneScript.h"
#include "engine/trace/Replay.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

std::vector<std::string>& taps() {
  static std::vector<std::string> names;
  return names;
}

class TapProbe : public SceneScript {
 public:
  void onTap() override { taps().push_back(object().name()); }
  void Pressed() { taps().push_back("button"); }
  static void describe(ClassBinder<TapProbe>& d) { d.op("Pressed", &TapProbe::Pressed); }
};
TAPSTORY_CLASS(TapProbe)

// Passes its tap on to another object before the scripts after it hear theirs.
class TapRelay : public SceneScript {
 public:
  Ref<SceneObject> next;
  void onTap() override { engine().tap(next.get()); }
  static void describe(ClassBinder<TapRelay>& d) { d.field("next", &TapRelay::next); }
};
TAPSTORY_CLASS(TapRelay)

// Runs one action per frame in the input phase.
class Script : public InputSource {
 public:
  std::vector<std::function<void(Input&)>> steps;
  size_t next = 0;
  void apply(Engine& engine) override {
    if (next < steps.size()) steps[next++](engine.input());
  }
};

// The camera at z = -10 looks along +Z at Box (the screen's centre) and Ball (above it,
// behind the box's line); the Button covers the top-left corner; the Stick's ring has
// radius 100 around (200, 300). Plain has a collider but no script.
const char* kScene = R"({"objects": [
  {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Box", "components": [{"type": "BoxCollider", "size": [2, 2, 2]}, {"type": "TapProbe"}]},
  {"name": "Back", "position": [0, 0, 5], "components": [{"type": "BoxCollider", "size": [8, 8, 1]}, {"type": "TapProbe"}]},
  {"name": "Loose", "position": [0, 3, 0], "components": [{"type": "TapProbe"}]},
  {"name": "Relay", "position": [0, -30, 0], "components": [{"type": "TapRelay", "next": "Box"}, {"type": "TapProbe"}]},
  {"name": "Canvas", "children": [
    {"name": "Button", "components": [{"type": "ScreenRect", "position": [540, 1300], "size": [300, 300]},
      {"type": "Button", "onClick": ["Box#TapProbe.Pressed"]}]},
    {"name": "Stick", "components": [{"type": "ScreenRect", "position": [200, 300], "size": [200, 200]},
      {"type": "Joystick"}]}]}]})";

struct Fixture {
  test::SceneHarness h{{kScene}};
  Script script;
  Fixture() {
    taps().clear();
    h.engine().setInputSource(&script);
  }
  Joystick& stick() { return h.component<Joystick>("Canvas/Stick"); }
  void run(std::function<void(Input&)> step) {
    script.steps.push_back(std::move(step));
    h.frames(1);
  }
};

TEST(Taps, APressNotTakenByTheOverlayTapsTheFirstColliderUnderThePointer) {
  Fixture f;
  const Vec3 onScreen = Camera::view(f.h.engine())->worldToScreenPoint({0, 0, -1});
  EXPECT_NEAR(onScreen.x, 540.0f, 1e-3f);
  EXPECT_NEAR(onScreen.y, 960.0f, 1e-3f);
  struct Case {
    Vec2 at;
    std::vector<std::string> tapped;
  };
  // Each: press and release at one point.
  const Case cases[] = {
      {{540, 960}, {"Box"}},       // Box hides Back
      {{540, 1300}, {"button"}},   // the button over Back takes the press
      {{540, 600}, {"Back"}},      // below Box, Back behind
      {{200, 300}, {}},            // the joystick takes it
      {{20, 20}, {}},              // nothing there
  };
  for (const Case& c : cases) {
    taps().clear();
    f.run([&](Input& in) {
      in.pointerEvent(0, true, c.at);
      in.pointerEvent(0, false, c.at);
    });
    EXPECT_EQ(taps(), c.tapped) << c.at.x << ", " << c.at.y;
  }
  // The secondary button taps nothing, but scripts see it.
  taps().clear();
  bool seen = false;
  f.run([&](Input& in) { in.pointerEvent(1, true, {540, 960}); });
  seen = f.h.engine().input().pointerDown(1);
  EXPECT_TRUE(seen);
  EXPECT_TRUE(taps().empty());
  // A tap hook that taps another object: the first object's later scripts still hear theirs.
  f.h.engine().tap(f.h.object("Relay"));
  EXPECT_EQ(taps(), (std::vector<std::string>{"Box", "Relay"}));
}

TEST(Joystick, ADragStartedInsideTheRingGivesAxesWithinTheCircleAndZeroOnRelease) {
  Fixture f;
  f.run([](Input& in) { in.pointerEvent(0, true, {250, 300}); });
  EXPECT_TRUE(f.stick().dragging());
  EXPECT_NEAR(f.stick().horizontal(), 0.5f, 1e-5f);
  EXPECT_NEAR(f.stick().vertical(), 0.0f, 1e-5f);
  f.run([](Input& in) { in.movePointer({200, 250}); });  // back
  EXPECT_NEAR(f.stick().horizontal(), 0.0f, 1e-5f);
  EXPECT_NEAR(f.stick().vertical(), -0.5f, 1e-5f);
  f.run([](Input& in) { in.movePointer({500, 700}); });  // far out: on the rim
  EXPECT_NEAR(glm::length(f.stick().axes()), 1.0f, 1e-5f);
  EXPECT_NEAR(f.stick().horizontal(), 0.6f, 1e-5f);
  EXPECT_NEAR(f.stick().vertical(), 0.8f, 1e-5f);
  f.run([](Input& in) { in.pointerEvent(0, false, {500, 700}); });
  EXPECT_FALSE(f.stick().dragging());
  EXPECT_EQ(f.stick().axes(), Vec2(0.0f));
  // A press outside the ring that moves into it does not drag.
  f.run([](Input& in) { in.pointerEvent(0, true, {350, 300}); });
  f.run([](Input& in) { in.movePointer({220, 300}); });
  EXPECT_EQ(f.stick().axes(), Vec2(0.0f));
}

TEST(Joystick, WithoutADragItReadsTheReplayStickOrTheArrowKeys) {
  Fixture f;
  f.run([](Input& in) { in.setStick({0.25f, -1.0f}); });
  EXPECT_EQ(f.stick().axes(), Vec2(0.25f, -1.0f));
  f.run([](Input& in) {
    in.holdKey(Key::Up, true);
    in.holdKey(Key::Left, true);
  });
  EXPECT_EQ(f.stick().axes(), Vec2(-1.0f, 1.0f));
  f.run([](Input& in) {
    in.holdKey(Key::Up, false);
    in.holdKey(Key::Left, false);
  });
  EXPECT_EQ(f.stick().axes(), Vec2(0.25f, -1.0f));  // held until the next stick step
}

TEST(Replay, TapStepsReachColliderScriptsAndStickValuesAreClampedWithOneWarning) {
  struct Case {
    const char* step;
    std::string failure;  // "" when it applies
    std::vector<std::string> tapped;
  };
  const Case cases[] = {
      {R"({"at": 0, "tap": "Box"})", "", {"Box"}},
      {R"({"at": 0, "tapAt": [540, 600]})", "", {"Back"}},
      {R"({"at": 0, "tap": "Loose"})", "needs a collider", {}},
      {R"({"at": 0, "tap": "Nowhere"})", "no object", {}},
  };
  for (const Case& c : cases) {
    taps().clear();
    test::SceneHarness h({kScene});
    ReplayPlayer player(Replay::parse(std::string(R"({"steps": [)") + c.step + "]}", "r.json"));
    h.engine().setInputSource(&player);
    h.frames(2);
    EXPECT_EQ(player.failure().find(c.failure) != std::string::npos, true) << player.failure();
    EXPECT_EQ(player.failed(), !c.failure.empty()) << c.step;
    EXPECT_EQ(taps(), c.tapped) << c.step;
  }
  test::SceneHarness h({kScene});
  ReplayPlayer player(Replay::parse(R"({"steps": [{"at": 0, "stick": [2, -0.5]},
      {"at": 0.1, "stick": [-3, 5]}, {"at": 0.2, "stick": [0.5, 0.5]}]})", "r.json"));
  h.engine().setInputSource(&player);
  h.frames(2);
  EXPECT_EQ(h.component<Joystick>("Canvas/Stick").axes(), Vec2(1.0f, -0.5f));
  h.runFor(0.3);
  EXPECT_EQ(h.component<Joystick>("Canvas/Stick").axes(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(h.logLines("warning").size(), 1u);
  auto sticks = h.events("input");
  ASSERT_EQ(sticks.size(), 3u);
}

}  // namespace
}  // namespace ts
