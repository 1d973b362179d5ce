// The frame: the order of the phases inside one Engine::frame, the order of
// creation and scene-start hooks, late activation, disabled scripts and the count of fixed
// physics steps. Test scripts write what they see into one journal, which is asserted exactly.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/data/Json.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

struct Entry {
  std::string what;
  long long frame;  // 0: during boot
  double clock;     // scene clock, scaled seconds
  float deltaTime;  // Engine::deltaTime() at that moment, scaled seconds
};

std::vector<Entry>& journal() {
  static std::vector<Entry> entries;
  return entries;
}

void note(Engine& e, std::string what) {
  journal().push_back({std::move(what), e.frameNumber(), e.sceneTime(), e.deltaTime()});
}

// What was noted in one frame (0: during boot), in order.
std::vector<std::string> noted(long long frame) {
  std::vector<std::string> out;
  for (const Entry& e : journal())
    if (e.frame == frame) out.push_back(e.what);
  return out;
}

const Entry& first(std::string_view what) {
  for (const Entry& e : journal())
    if (e.what == what) return e;
  throw std::runtime_error("nothing noted as " + std::string(what));
}

// Notes every hook it gets as "<label> <hook>". With `timed`, a sequence started in its
// scene-start hook notes "<label> timed step" every 0.02 s. With an AnimationController
// beside it, each frame hook asks for a state, which is entered in the animation phase.
class OrderProbe : public SceneScript {
 public:
  std::string label;
  bool timed = false;
  bool physics = false;  // notes physics-step hooks too

  void onCreate() override { note(engine(), label + " create"); }
  void onSceneStart() override {
    note(engine(), label + " scene-start");
    if (timed) start(EveryStep());
  }
  void onPhysicsStep() override {
    if (physics) note(engine(), label + " physics");
  }
  void onFrame() override {
    note(engine(), label + " frame");
    if (auto* animator = object().getComponent<AnimationController>()) animator->play("Pose");
  }
  void Clicked() { note(engine(), label + " input"); }

  static void describe(ClassBinder<OrderProbe>& d) {
    d.field("label", &OrderProbe::label)
        .field("timed", &OrderProbe::timed).optional()
        .field("physics", &OrderProbe::physics).optional()
        .op("Clicked", &OrderProbe::Clicked);
  }

 private:
  TimedSequence EveryStep() {
    for (;;) {
      co_await wait(0.02);
      note(engine(), label + " timed step");
    }
  }
};
TAPSTORY_CLASS(OrderProbe)

// In its frame hook of frame `atFrame`, activates `target`.
class OrderActivator : public SceneScript {
 public:
  Ref<SceneObject> target;
  int32_t atFrame = 1;

  void onFrame() override {
    if (engine().frameNumber() != atFrame) return;
    note(engine(), "activate " + target->name());
    target->setActive(true);
    note(engine(), "activated " + target->name());
  }

  static void describe(ClassBinder<OrderActivator>& d) {
    d.field("target", &OrderActivator::target).field("atFrame", &OrderActivator::atFrame);
  }
};
TAPSTORY_CLASS(OrderActivator)

// Marks the phases that no script hook shows: a state entered (animation phase) and the
// trace flush that closes the frame.
class PhaseMarks : public TraceSink {
 public:
  Engine* engine = nullptr;
  void line(std::string_view json) override {
    if (engine && json.find(R"("ev":"state")") != std::string_view::npos) note(*engine, "animation");
  }
  void flush() override {
    if (engine) note(*engine, "end of frame");
  }
};

// A press and release on the overlay button of frame-order.json, every frame.
class TapEveryFrame : public InputSource {
 public:
  void apply(Engine& engine) override {
    engine.input().pointerEvent(0, true, {540.0f, 960.0f});
    engine.input().pointerEvent(0, false, {540.0f, 960.0f});
  }
};

std::string fixture(const std::string& name) { return readTextFile(test::fixturePath(name)); }

class FrameOrder : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  void TearDown() override { journal().clear(); }
};

TEST_F(FrameOrder, PhasesRunInTheirFixedOrder) {
  PhaseMarks marks;
  TapEveryFrame taps;
  test::SceneHarness h({fixture("frame-order.json")});
  marks.engine = &h.engine();
  h.engine().trace().addSink(&marks);
  h.engine().setInputSource(&taps);

  h.frames(2, 0.02);

  const std::vector<std::string> boot = {"First create", "Second create"};
  EXPECT_EQ(noted(0), boot);
  const std::vector<std::string> frame1 = {
      "First scene-start", "Second scene-start",  // 1. scene-start
      "First physics",     "Second physics",      // 3. one physics step of 0.02 s
      "First input",                              // 4. the overlay press
      "First frame",       "Second frame",        // 5. frame hooks
      "First timed step",                         // 6. timed steps
      "animation",                                // 8. animation
      "end of frame"};                            // 9. end of frame
  EXPECT_EQ(noted(1), frame1);
  const std::vector<std::string> frame2 = {"First physics", "Second physics", "First input",
                                           "First frame",   "Second frame",   "First timed step",
                                           "animation",     "end of frame"};
  EXPECT_EQ(noted(2), frame2);

  // 2. The clock steps between the scene-start hooks and the physics steps.
  EXPECT_DOUBLE_EQ(first("First scene-start").clock, 0.0);
  EXPECT_DOUBLE_EQ(first("First physics").clock, 0.02);
  EXPECT_DOUBLE_EQ(first("First frame").clock, 0.02);
  h.engine().trace().removeSink(&marks);
}

TEST_F(FrameOrder, CreationHooksOfAllScriptsRunBeforeAnySceneStartHook) {
  test::SceneHarness h({fixture("frame-order.json")});
  // Booting builds the scene and runs every creation hook, and nothing else.
  EXPECT_EQ(noted(0), (std::vector<std::string>{"First create", "Second create"}));
  EXPECT_EQ(journal().size(), 2u);

  h.frames(1);
  std::vector<std::string> firstFrame = noted(1);
  ASSERT_GE(firstFrame.size(), 2u);
  EXPECT_EQ(firstFrame[0], "First scene-start");
  EXPECT_EQ(firstFrame[1], "Second scene-start");

  h.frames(3);
  for (long long f = 2; f <= 4; ++f)
    for (const std::string& what : noted(f)) {
      EXPECT_EQ(what.find("create"), std::string::npos) << "frame " << f << ": " << what;
      EXPECT_EQ(what.find("scene-start"), std::string::npos) << "frame " << f << ": " << what;
    }
}

TEST_F(FrameOrder, ObjectInactiveAtFirstIsCreatedAtItsFirstActivationAndStartedBeforeItsFirstFrame) {
  test::SceneHarness h({fixture("late-activation.json")});
  h.frames(3);

  // Not created while inactive.
  EXPECT_EQ(noted(0), (std::vector<std::string>{"Switch create"}));
  EXPECT_EQ(noted(1), (std::vector<std::string>{"Switch scene-start", "Switch frame"}));
  // Activated from a frame hook: the creation hooks of the object and its child run inside
  // setActive; they get no frame hook in the frame of their activation.
  EXPECT_EQ(noted(2), (std::vector<std::string>{"activate Late", "Late create", "Inner create",
                                                "activated Late", "Switch frame"}));
  // Scene-start hooks before the first frame in which they are active.
  EXPECT_EQ(noted(3), (std::vector<std::string>{"Late scene-start", "Inner scene-start",
                                                "Switch frame", "Late frame", "Inner frame"}));
}

// Hooks go in creation order: an object activated late takes its place after the scripts
// created before it, wherever it stands in the file.
TEST_F(FrameOrder, ALateCreatedScriptGetsItsFrameHookAfterTheEarlierCreatedOnes) {
  test::SceneHarness h({R"({"scene": "order", "objects": [
      {"name": "Late", "active": false, "components": [{"type": "OrderProbe", "label": "Late"}]},
      {"name": "Early", "components": [{"type": "OrderProbe", "label": "Early"}]},
      {"name": "Switch", "components": [{"type": "OrderActivator", "target": "Late", "atFrame": 2}]}]})"});
  h.frames(3);
  EXPECT_EQ(noted(3), (std::vector<std::string>{"Late scene-start", "Early frame", "Late frame"}));
}

TEST_F(FrameOrder, ActivatingAgainDoesNotRunTheCreationHookAgain) {
  test::SceneHarness h({fixture("late-activation.json")});
  h.frames(3);
  h.object("Late").setActive(false);
  h.frames(1);
  EXPECT_EQ(noted(4), (std::vector<std::string>{"Switch frame"}));
  h.object("Late").setActive(true);
  h.frames(1);
  EXPECT_EQ(noted(5), (std::vector<std::string>{"Switch frame", "Late frame", "Inner frame"}));
}

TEST_F(FrameOrder, DisabledScriptIsCreatedButGetsNoSceneStartOrFrameHookUntilEnabled) {
  test::SceneHarness h({fixture("disabled-script.json")});
  // A creation hook runs for a disabled script too.
  EXPECT_EQ(noted(0), (std::vector<std::string>{"Always create", "Sleeper create"}));
  h.frames(3);
  for (long long f = 1; f <= 3; ++f)
    for (const std::string& what : noted(f))
      EXPECT_EQ(what.rfind("Sleeper", 0), std::string::npos) << "frame " << f << ": " << what;

  h.component<OrderProbe>("Sleeper").setEnabled(true);
  h.frames(2);
  EXPECT_EQ(noted(4), (std::vector<std::string>{"Sleeper scene-start", "Always frame", "Sleeper frame"}));
  EXPECT_EQ(noted(5), (std::vector<std::string>{"Always frame", "Sleeper frame"}));

  // Disabled again: no more frame hooks, and no second scene-start when enabled once more.
  h.component<OrderProbe>("Sleeper").setEnabled(false);
  h.frames(1);
  EXPECT_EQ(noted(6), (std::vector<std::string>{"Always frame"}));
  h.component<OrderProbe>("Sleeper").setEnabled(true);
  h.frames(1);
  EXPECT_EQ(noted(7), (std::vector<std::string>{"Always frame", "Sleeper frame"}));
}

// Physics-step hooks, counted per frame.
struct PhysicsCase {
  const char* name;
  double dt;         // real seconds per frame
  float timeScale;
  int frames;
  int minPerFrame;   // from the second frame on
  int maxPerFrame;
  int total;
};

const PhysicsCase kPhysicsCases[] = {
    {"Dt002OneStepEachFrame", 0.02, 1.0f, 50, 1, 1, 50},
    {"Dt60thZeroOrOneStepAFrameFiftyASecond", 1.0 / 60.0, 1.0f, 60, 0, 1, 50},
    {"Dt30thOneOrTwoStepsAFrameFiftyASecond", 1.0 / 30.0, 1.0f, 30, 1, 2, 50},
    {"Dt01FiveStepsAFrame", 0.1, 1.0f, 10, 5, 5, 50},
    {"HalfTimeScaleHalvesTheSteps", 0.02, 0.5f, 50, 0, 1, 25},
    {"TimeScaleZeroNoSteps", 1.0 / 60.0, 0.0f, 60, 0, 0, 0},
    {"HugeDtAtMostEightAFrame", 1.0, 1.0f, 5, 8, 8, 40},
};

class PhysicsSteps : public FrameOrder, public ::testing::WithParamInterface<PhysicsCase> {};

TEST_P(PhysicsSteps, CountPerFrameFollowsTheScaledTime) {
  const PhysicsCase& c = GetParam();
  test::SceneHarness h({R"({"scene": "physics", "objects": [
      {"name": "Body", "components": [{"type": "OrderProbe", "label": "Body", "physics": true}]}]})"});
  h.engine().setTimeScale(c.timeScale);
  h.frames(c.frames, c.dt);

  int total = 0;
  for (long long f = 1; f <= c.frames; ++f) {
    int steps = 0;
    for (const std::string& what : noted(f)) steps += what == "Body physics";
    total += steps;
    EXPECT_LE(steps, c.maxPerFrame) << "frame " << f;
    if (f >= 2) {
      EXPECT_GE(steps, c.minPerFrame) << "frame " << f;
    }
  }
  EXPECT_EQ(total, c.total);
  // Inside a physics-step hook the time step is the fixed step.
  for (const Entry& e : journal())
    if (e.what == "Body physics") {
      EXPECT_FLOAT_EQ(e.deltaTime, Engine::kFixedStep);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PhysicsSteps, ::testing::ValuesIn(kPhysicsCases),
                         [](const ::testing::TestParamInfo<PhysicsCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(FrameOrder, PhysicsStepsStopWhileTimeScaleIsZeroAndComeBackAfter) {
  test::SceneHarness h({R"({"scene": "physics", "objects": [
      {"name": "Body", "components": [{"type": "OrderProbe", "label": "Body", "physics": true}]}]})"});
  h.frames(10, 0.02);
  h.engine().setTimeScale(0.0f);
  h.frames(10, 0.02);
  h.engine().setTimeScale(1.0f);
  h.frames(10, 0.02);
  auto stepsIn = [](long long from, long long to) {
    int n = 0;
    for (const Entry& e : journal()) n += e.what == "Body physics" && e.frame >= from && e.frame <= to;
    return n;
  };
  EXPECT_EQ(stepsIn(1, 10), 10);
  EXPECT_EQ(stepsIn(11, 20), 0);
  EXPECT_EQ(stepsIn(21, 30), 10);
  // Frame hooks go on while time is frozen.
  int frames = 0;
  for (const Entry& e : journal()) frames += e.what == "Body frame" && e.frame >= 11 && e.frame <= 20;
  EXPECT_EQ(frames, 10);
}

}  // namespace
}  // namespace ts
