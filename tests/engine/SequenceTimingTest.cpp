// The clock and timed sequences: drift-free chains of waits at several frame
// rates, where a sequence's steps run, handles, run-time errors inside a sequence, and the
// time scale. Steps write "mark" lines into the trace, so `f` (frame), `rt` (real time at
// the frame's end) and `st` (the step's nominal time) come straight from the trace.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}

void mark(Engine& e, const std::string& name) {
  journal().push_back(name);
  e.trace().event("mark").str("name", name);
}

// Waits each of `waits` in turn, marking "<name>1", "<name>2", ... after each.
TimedSequence Marks(Engine& e, std::string name, std::vector<double> waits) {
  for (size_t i = 0; i < waits.size(); ++i) {
    co_await wait(waits[i]);
    mark(e, name + std::to_string(i + 1));
  }
}

// Marks "<name> first" inside the starting call, then waits `seconds` and marks "<name> second".
TimedSequence FirstThenAfter(Engine& e, std::string name, double seconds) {
  mark(e, name + " first");
  co_await wait(seconds);
  mark(e, name + " second");
}

// The usual shape of a script: on scene start, wait, show the next object, wait, ...
class WaitChain : public SceneScript {
 public:
  std::vector<float> waits;  // seconds
  std::vector<Ref<SceneObject>> shows;

  void onSceneStart() override { start(Chain()); }
  static void describe(ClassBinder<WaitChain>& d) {
    d.field("waits", &WaitChain::waits).field("shows", &WaitChain::shows);
  }

 private:
  TimedSequence Chain() {
    for (size_t i = 0; i < waits.size() && i < shows.size(); ++i) {
      co_await wait(waits[i]);
      show(shows[i]);
    }
  }
};
TAPSTORY_CLASS(WaitChain)

// Lets a test start and stop sequences owned by a script of the scene; counts its frames.
class SequenceProbe : public SceneScript {
 public:
  int frames = 0;
  SequenceHandle run(TimedSequence s) { return start(std::move(s)); }
  void halt(SequenceHandle h) { stop(h); }
  void onFrame() override { ++frames; }
  static void describe(ClassBinder<SequenceProbe>&) {}
};
TAPSTORY_CLASS(SequenceProbe)

// Destroys its target on scene start; half a second later a step uses the dead Ref.
class SequenceBreaker : public SceneScript {
 public:
  Ref<SceneObject> target;

  void onSceneStart() override {
    scene().destroy(*target);
    start(UseLater());
  }
  static void describe(ClassBinder<SequenceBreaker>& d) { d.field("target", &SequenceBreaker::target); }

 private:
  TimedSequence UseLater() {
    co_await wait(0.5);
    show(target);  // throws MissingReference
    mark(engine(), "after the dead Ref");
    co_await wait(0.5);
    mark(engine(), "next step");
  }
};
TAPSTORY_CLASS(SequenceBreaker)

// In its frame hook of frame `atFrame`, sets the time scale. Notes every frame's time step.
class ScaleSetter : public SceneScript {
 public:
  int32_t atFrame = 1;
  float scale = 1.0f;
  std::vector<float> deltas;      // Engine::deltaTime() in each frame hook, scaled seconds
  std::vector<double> clocks;     // the scene clock in each frame hook, scaled seconds

  void onFrame() override {
    deltas.push_back(engine().deltaTime());
    clocks.push_back(engine().sceneTime());
    if (engine().frameNumber() == atFrame) engine().setTimeScale(scale);
  }
  static void describe(ClassBinder<ScaleSetter>& d) {
    d.field("atFrame", &ScaleSetter::atFrame).field("scale", &ScaleSetter::scale);
  }
};
TAPSTORY_CLASS(ScaleSetter)

// Shows boxes[0], boxes[1], ... every 0.1 s, one more than the scene gives.
class ListWalker : public SceneScript {
 public:
  List<Ref<SceneObject>> boxes;
  int frames = 0;

  void onSceneStart() override { start(Walk()); }
  void onFrame() override { ++frames; }
  static void describe(ClassBinder<ListWalker>& d) { d.field("boxes", &ListWalker::boxes); }

 private:
  TimedSequence Walk() {
    for (size_t i = 0; i <= boxes.size(); ++i) {
      co_await wait(0.1);
      show(boxes[i]);
    }
    mark(engine(), "walked past the end");
  }
};
TAPSTORY_CLASS(ListWalker)

// In its frame hook of frame `loopFrom`, starts a loop that marks "loop" and waits for the
// next frame (or 0 s with `zero`); in its scene-start hook, sets the time scale to
// `startScale` when that is not 1.
class EarlyWaiter : public SceneScript {
 public:
  int32_t loopFrom = 1;
  bool zero = false;
  float startScale = 1.0f;

  void onSceneStart() override {
    if (startScale != 1.0f) engine().setTimeScale(startScale);
  }
  void onFrame() override {
    if (engine().frameNumber() == loopFrom) start(Loop());
  }
  static void describe(ClassBinder<EarlyWaiter>& d) {
    d.field("loopFrom", &EarlyWaiter::loopFrom)
        .field("zero", &EarlyWaiter::zero).optional()
        .field("startScale", &EarlyWaiter::startScale).optional();
  }

 private:
  TimedSequence Loop() {
    for (int i = 0; i < 4; ++i) {
      mark(engine(), "loop");
      if (zero) co_await wait(0.0);
      else co_await nextFrame();
    }
  }
};
TAPSTORY_CLASS(EarlyWaiter)

const char* kProbeScene = R"({"scene": "probe", "objects": [
    {"name": "Probe", "components": [{"type": "SequenceProbe"}]}]})";

std::string fixture(const std::string& name) { return readTextFile(test::fixturePath(name)); }

class SequenceTiming : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
  void TearDown() override { journal().clear(); }

  // The one "mark" line of that name.
  static test::TraceEvent marked(const test::SceneHarness& h, const std::string& name) {
    std::vector<test::TraceEvent> found;
    for (auto& e : h.events("mark"))
      if (e.str("name") == name) found.push_back(e);
    if (found.size() != 1)
      throw std::runtime_error(name + " marked " + std::to_string(found.size()) + " times");
    return found.front();
  }
};

// A step due at `nominal` runs in the first frame whose clock is >= nominal: the frame's
// end (rt, the clock at time scale 1) is at most one frame late.
void expectLandsWithinOneFrame(const test::TraceEvent& e, double nominal, double dt) {
  EXPECT_NEAR(e.st, nominal, 1e-5) << "st is the nominal time, not the frame's clock";
  EXPECT_GE(e.rt, nominal - 1e-6) << "ran before it was due";
  EXPECT_LT(e.rt, nominal + dt - 1e-6) << "ran a frame late or more";
}

struct Landing {
  const char* path;
  double nominal;  // scaled seconds from the scene start
};

// waits.json: 2, 1.3, 1.3 (a chat level's timeline) and five waits of 0.07 (never on a frame
// boundary, so any overshoot that were carried on would show).
const Landing kLandings[] = {
    {"Chat/Box1", 2.0},  {"Chat/Box2", 3.3},  {"Chat/Box3", 4.6},  {"Ticks/T1", 0.07},
    {"Ticks/T2", 0.14},  {"Ticks/T3", 0.21},  {"Ticks/T4", 0.28},  {"Ticks/T5", 0.35},
};

class WaitChains : public SequenceTiming, public ::testing::WithParamInterface<double> {};

TEST_P(WaitChains, LandWithinOneFrameOfTheirNominalTimesWithoutDrift) {
  const double dt = GetParam();
  test::SceneHarness h({fixture("waits.json")});
  h.runFor(5.0, dt);
  for (const Landing& l : kLandings) {
    SCOPED_TRACE(l.path);
    std::vector<test::TraceEvent> shown;
    for (auto& e : h.events("active"))
      if (e.str("obj") == l.path && e.flag("on")) shown.push_back(e);
    ASSERT_EQ(shown.size(), 1u);
    expectLandsWithinOneFrame(shown[0], l.nominal, dt);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, WaitChains, ::testing::Values(1.0 / 60.0, 1.0 / 30.0, 0.1),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "Dt" + std::to_string(static_cast<int>(std::lround(info.param * 1000))) + "ms";
                         });

TEST_F(SequenceTiming, FirstStepRunsInsideTheStartingCall) {
  test::SceneHarness h({kProbeScene});
  h.frames(1);
  auto& probe = h.component<SequenceProbe>("Probe");
  journal().push_back("before start");
  SequenceHandle handle = probe.run(FirstThenAfter(h.engine(), "s", 0.5));
  journal().push_back("after start");
  EXPECT_EQ(journal(), (std::vector<std::string>{"before start", "s first", "after start"}));
  EXPECT_TRUE(h.engine().scheduler().running(handle));

  h.runFor(0.6);
  EXPECT_EQ(journal().back(), "s second");
  EXPECT_FALSE(h.engine().scheduler().running(handle));
}

TEST_F(SequenceTiming, ZeroWaitAndNextFrameLastToTheNextFrame) {
  const double dt = 1.0 / 60.0;
  test::SceneHarness h({kProbeScene});
  auto& probe = h.component<SequenceProbe>("Probe");
  probe.run([](Engine& e) -> TimedSequence {
    co_await wait(0.04);  // due inside frame 3 (clock 0.05)
    mark(e, "due");
    co_await wait(0.0);
    mark(e, "after wait 0");
    co_await nextFrame();
    mark(e, "after next frame");
    for (int i = 1; i <= 3; ++i) {
      co_await nextFrame();
      mark(e, "loop " + std::to_string(i));
    }
  }(h.engine()));
  h.frames(10, dt);

  struct Expected {
    const char* name;
    long long frame;
  };
  const Expected expected[] = {{"due", 3},  {"after wait 0", 4}, {"after next frame", 5},
                               {"loop 1", 6}, {"loop 2", 7},     {"loop 3", 8}};
  for (const Expected& x : expected) {
    SCOPED_TRACE(x.name);
    test::TraceEvent e = marked(h, x.name);
    EXPECT_EQ(e.f, x.frame);
  }
  EXPECT_NEAR(marked(h, "due").st, 0.04, 1e-9);
  // A wait for the next frame resumes at that frame's clock (the trace keeps 6 decimals).
  EXPECT_NEAR(marked(h, "after wait 0").st, 4 * dt, 1e-6);
  EXPECT_NEAR(marked(h, "after next frame").st, 5 * dt, 1e-6);
}

// Waits made before the timed phase (here in a frame hook) last to the next frame as well:
// a per-frame loop runs once in each frame.
TEST_F(SequenceTiming, NextFrameAndZeroWaitsMadeInAFrameHookResumeInTheNextFrame) {
  for (bool zero : {false, true}) {
    SCOPED_TRACE(zero ? "wait(0)" : "nextFrame()");
    journal().clear();
    test::SceneHarness h({std::string(R"({"scene": "early", "objects": [{"name": "W", "components": [
        {"type": "EarlyWaiter", "loopFrom": 2, "zero": )") + (zero ? "true" : "false") + "}]}]}"});
    h.frames(8);
    std::vector<long long> frames;
    for (auto& e : h.events("mark")) frames.push_back(e.f);
    EXPECT_EQ(frames, (std::vector<long long>{2, 3, 4, 5}));
  }
}

TEST_F(SequenceTiming, TimeScaleSetInASceneStartHookActsFromTheNextFrame) {
  test::SceneHarness h({R"({"scene": "early", "objects": [{"name": "W", "components": [
      {"type": "EarlyWaiter", "loopFrom": -1, "startScale": 0}]}]})"});
  h.frames(1, 0.02);
  EXPECT_NEAR(h.engine().sceneTime(), 0.02, 1e-12);  // frame 1 ran at the old scale
  h.frames(3, 0.02);
  EXPECT_NEAR(h.engine().sceneTime(), 0.02, 1e-12);
}

TEST_F(SequenceTiming, TwoShortWaitsInOneLongFrameBothRunInItAtTheirNominalTimes) {
  test::SceneHarness h({kProbeScene});
  h.component<SequenceProbe>("Probe").run(Marks(h.engine(), "w", {0.03, 0.03}));
  h.frames(1, 0.1);
  test::TraceEvent first = marked(h, "w1"), second = marked(h, "w2");
  EXPECT_EQ(first.f, 1);
  EXPECT_EQ(second.f, 1);
  EXPECT_NEAR(first.st, 0.03, 1e-9);
  EXPECT_NEAR(second.st, 0.06, 1e-9);
}

TEST_F(SequenceTiming, SequencesThatShareAFrameInterleaveByNominalTime) {
  test::SceneHarness h({kProbeScene});
  auto& probe = h.component<SequenceProbe>("Probe");
  probe.run(Marks(h.engine(), "Q", {0.04, 0.04}));  // 0.04, 0.08
  probe.run(Marks(h.engine(), "P", {0.01, 0.06}));  // 0.01, 0.07
  h.frames(1, 0.1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"P1", "Q1", "P2", "Q2"}));
  for (auto& e : h.events("mark")) EXPECT_EQ(e.f, 1) << e.str("name");
}

TEST_F(SequenceTiming, StepsDueAtTheSameNominalTimeRunInTheOrderTheyWereScheduled) {
  test::SceneHarness h({kProbeScene});
  auto& probe = h.component<SequenceProbe>("Probe");
  probe.run(Marks(h.engine(), "B", {0.05}));
  probe.run(Marks(h.engine(), "A", {0.05}));
  probe.run(Marks(h.engine(), "C", {0.05}));
  h.frames(1, 0.1);
  EXPECT_EQ(journal(), (std::vector<std::string>{"B1", "A1", "C1"}));
}

TEST_F(SequenceTiming, StoppingARunningSequenceThroughItsHandleStopsIt) {
  test::SceneHarness h({kProbeScene});
  auto& probe = h.component<SequenceProbe>("Probe");
  SequenceHandle handle = probe.run(Marks(h.engine(), "x", {0.5, 0.5}));
  h.runFor(0.6);
  EXPECT_EQ(journal(), (std::vector<std::string>{"x1"}));
  probe.halt(handle);
  EXPECT_FALSE(h.engine().scheduler().running(handle));
  h.runFor(2.0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"x1"}));
}

TEST_F(SequenceTiming, StoppingAnEndedSequenceOrAnEmptyHandleDoesNothing) {
  test::SceneHarness h({kProbeScene});
  auto& probe = h.component<SequenceProbe>("Probe");
  SequenceHandle ended = probe.run(Marks(h.engine(), "a", {0.1}));
  h.runFor(0.2);
  ASSERT_FALSE(h.engine().scheduler().running(ended));
  // The next sequence may take the ended one's place; the old handle must not reach it.
  SequenceHandle later = probe.run(Marks(h.engine(), "b", {0.5}));
  probe.halt(ended);
  probe.halt(ended);
  probe.halt(SequenceHandle{});
  EXPECT_TRUE(h.engine().scheduler().running(later));
  h.runFor(1.0);
  EXPECT_EQ(journal(), (std::vector<std::string>{"a1", "b1"}));
  EXPECT_TRUE(h.logLines().empty());
}

TEST_F(SequenceTiming, AListReadPastItsEndLogsTheFieldAndEndsOnlyThatSequence) {
  test::SceneHarness h({R"({"scene": "lists", "objects": [
      {"name": "A", "active": false}, {"name": "B", "active": false},
      {"name": "Walker", "components": [{"type": "ListWalker", "boxes": ["A", "B"]}]}]})"});
  h.runFor(1.0);
  EXPECT_TRUE(h.object("A").activeSelf());
  EXPECT_TRUE(h.object("B").activeSelf());
  std::vector<std::string> errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  for (const char* part : {"ListWalker", "Walker", "'boxes'", "index 2", "2 entries"})
    EXPECT_NE(errors[0].find(part), std::string::npos) << part << " in " << errors[0];
  EXPECT_TRUE(h.events("mark").empty());
  EXPECT_EQ(h.component<ListWalker>("Walker").frames, 60);
}

TEST_F(SequenceTiming, SequenceThatThrowsLogsOneErrorNamingScriptAndObjectAndEnds) {
  test::SceneHarness h({fixture("sequence-error.json")});
  h.runFor(2.0);

  std::vector<std::string> errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("SequenceBreaker"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Broken"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("target"), std::string::npos) << errors[0];
  // The sequence ended at the throwing step.
  EXPECT_TRUE(journal().empty()) << journal().front();
  // The other sequence's step due at the same time (0.5 s) and its later one still ran.
  EXPECT_NEAR(h.whenActive("Other/A").value_or(-1), 0.25, 1e-6);
  EXPECT_NEAR(h.whenActive("Other/B").value_or(-1), 0.5, 1e-6);
  EXPECT_NEAR(h.whenActive("Other/C").value_or(-1), 0.75, 1e-6);
  // And every frame went on.
  EXPECT_EQ(h.component<SequenceProbe>("Other").frames, 120);
}

TEST_F(SequenceTiming, TimeScaleZeroFreezesWaitsUntilItIsSetBack) {
  const double dt = 1.0 / 60.0;
  test::SceneHarness h({kProbeScene});
  h.component<SequenceProbe>("Probe").run(Marks(h.engine(), "m", {1.0}));
  h.runFor(0.5, dt);
  h.engine().setTimeScale(0.0f);
  h.runFor(5.0, dt);
  EXPECT_TRUE(journal().empty()) << "resumed while the time scale was 0";
  EXPECT_NEAR(h.engine().sceneTime(), 0.5, 1e-9);

  h.engine().setTimeScale(1.0f);
  h.runFor(1.0, dt);
  test::TraceEvent e = marked(h, "m1");
  EXPECT_NEAR(e.st, 1.0, 1e-9);  // one scaled second after it began
  EXPECT_GE(e.rt, 6.0 - 1e-6);
  EXPECT_LT(e.rt, 6.0 + dt - 1e-6);
}

TEST_F(SequenceTiming, WaitsAreMeasuredInScaledTime) {
  const double dt = 1.0 / 60.0;
  test::SceneHarness h({kProbeScene});
  h.engine().setTimeScale(0.5f);
  h.component<SequenceProbe>("Probe").run(Marks(h.engine(), "m", {1.0}));
  h.runFor(3.0, dt);
  test::TraceEvent e = marked(h, "m1");
  EXPECT_NEAR(e.st, 1.0, 1e-9);
  EXPECT_GE(e.rt, 2.0 - 1e-6);
  EXPECT_LT(e.rt, 2.0 + dt - 1e-6);
}

TEST_F(SequenceTiming, TimeScaleChangedDuringAFrameActsFromTheNextFrame) {
  test::SceneHarness h({R"({"scene": "scale", "objects": [
      {"name": "Setter", "components": [{"type": "ScaleSetter", "atFrame": 3, "scale": 0.5}]}]})"});
  h.frames(5, 0.02);
  auto& setter = h.component<ScaleSetter>("Setter");
  ASSERT_EQ(setter.deltas.size(), 5u);
  const float deltas[] = {0.02f, 0.02f, 0.02f, 0.01f, 0.01f};
  const double clocks[] = {0.02, 0.04, 0.06, 0.07, 0.08};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_FLOAT_EQ(setter.deltas[i], deltas[i]);
    EXPECT_NEAR(setter.clocks[i], clocks[i], 1e-9);
  }
  std::vector<test::TraceEvent> set = h.events("timescale");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].f, 3);
  EXPECT_DOUBLE_EQ(set[0].num("value"), 0.5);
}

TEST_F(SequenceTiming, TimeScaleSurvivesASceneLoad) {
  test::SceneHarness h({kProbeScene, R"({"scene": "next", "objects": [
      {"name": "Setter", "components": [{"type": "ScaleSetter", "atFrame": -1, "scale": 1}]}]})"});
  h.engine().setTimeScale(0.5f);
  h.frames(2, 0.02);
  h.engine().scenes().loadScene(1);
  h.frames(1, 0.02);  // the load happens at this frame's end
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_FLOAT_EQ(h.engine().timeScale(), 0.5f);
  EXPECT_NEAR(h.engine().sceneTime(), 0.0, 1e-12);  // the new scene's clock starts at 0

  h.frames(4, 0.02);
  auto& setter = h.component<ScaleSetter>("Setter");
  ASSERT_EQ(setter.deltas.size(), 4u);
  for (float d : setter.deltas) EXPECT_FLOAT_EQ(d, 0.01f);
  EXPECT_NEAR(h.engine().sceneTime(), 0.04, 1e-9);
}

}  // namespace
}  // namespace ts
