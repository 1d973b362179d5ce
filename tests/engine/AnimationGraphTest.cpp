// Animation graphs: transitions on bools, triggers and exit time, any-state transitions,
// state callbacks, animation events and clips, at 60 and 30 frames per second; and the
// load-time check of a graph.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/AnimationController.h"
#include "engine/animation/StateCallback.h"
#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts::test {

// One noted call. The state callbacks and the event script both write these, so a single list
// gives their common order.
struct Moment {
  std::string what;
  double clock;  // scene seconds
};
// The list is a function-local static that outlives a single test, so a test that reads it has to
// empty it first: the fixture does this in SetUp, the plain tests in their first line.
std::vector<Moment>& moments() {
  static std::vector<Moment> m;
  return m;
}

// Notes "<label> <state>" when its state is entered; may set a bool or fail.
class EntryRecorder : public StateCallback {
 public:
  std::string label;
  std::string raise;  // a bool set true on entry
  bool fail = false;

  // The order matters to the tests: the entry is noted first, the bool is raised next and the
  // error comes last, so a failing callback still leaves its moment behind. currentState() already
  // names the state being entered.
  void onStateEnter(AnimationController& animator) override {
    moments().push_back({label + " " + animator.currentState(), engine().sceneTime()});
    if (!raise.empty()) animator.setBool(raise, true);
    if (fail) throw SceneDataError("callback failed on purpose");
  }
  static void describe(ClassBinder<EntryRecorder>& d) {
    d.field("label", &EntryRecorder::label).optional()
        .field("raise", &EntryRecorder::raise).optional()
        .field("fail", &EntryRecorder::fail).optional();
  }
};

// A script whose operation an animation event calls.
class EventTarget : public SceneScript {
 public:
  void Mark() { moments().push_back({"mark", engine().sceneTime()}); }
  static void describe(ClassBinder<EventTarget>& d) { d.op("Mark", &EventTarget::Mark); }
};

}  // namespace ts::test

namespace ts::test {
// Registration lets scene data name these classes by "type", which is how the graphs below attach
// them.
TAPSTORY_CLASS(EntryRecorder)
TAPSTORY_CLASS(EventTarget)
}  // namespace ts::test

using namespace ts;
using namespace ts::test;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A scene of one character "Girl" (with a child "Body/Arm" and a hidden-able "Star") whose
// controller carries `graph` (the fields after "type").
std::string scene(const std::string& graph) {
  // The text before the splice ends in a comma, so `graph` must hold at least one field and no
  // enclosing braces. EventTarget sits on Girl in each such scene, which gives animation events
  // something to call.
  return R"({"objects": [{"name": "Girl", "components": [
      {"type": "EventTarget"},
      {"type": "AnimationController", )" +
         graph + R"(}],
    "children": [{"name": "Body", "children": [{"name": "Arm"}]}, {"name": "Star"}]}]})";
}

// Idle -walk-> Walk -!walk-> Idle; Walk -trip-> Trip -exit-> Idle; any state -fall-> Fall.
const std::string kWalkGraph = R"(
  "bools": ["walk", {"name": "fall", "value": false}, {"name": "fresh", "value": true}],
  "triggers": ["trip"], "entry": "Idle",
  "states": [
    {"name": "Idle", "transitions": [{"to": "Walk", "when": ["walk"]}]},
    {"name": "Walk", "length": 0.5, "loop": true,
     "transitions": [{"to": "Idle", "when": ["!walk"]}, {"to": "Trip", "trigger": "trip"}]},
    {"name": "Trip", "length": 0.6, "transitions": [{"to": "Idle", "exitTime": 1}]},
    {"name": "Fall", "transitions": [{"to": "Idle", "when": ["!fall"]}]}],
  "anyState": [{"to": "Fall", "when": ["fall"]}])";

// Takes the names from the trace's "state" events in the order they happened. A state entered
// again shows up again, so comparing the whole list also catches entries too many. Nothing filters
// by object: the scenes that use this have one controller.
std::vector<std::string> entered(const SceneHarness& h) {
  std::vector<std::string> out;
  for (const TraceEvent& e : h.events("state")) out.push_back(e.str("name"));
  return out;
}

// Loads into an engine of its own and hands back the messages of a LoadError. An empty list means
// that the text loaded; an exception of another kind passes through and fails the test.
std::vector<std::string> loadErrors(const std::string& text) {
  Engine engine(EngineOptions{});
  try {
    SceneLoader::load(engine, "g.json", text, 0);
  } catch (const LoadError& e) {
    return e.messages();
  }
  return {};
}

// The parameter is the frame length in seconds. Expected times are written with dt(), because a
// change can only be seen at a frame and the allowed lateness grows with the frame.
class AtFrameRates : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override { moments().clear(); }
  double dt() const { return GetParam(); }
};

}  // namespace

TEST_P(AtFrameRates, BoolsMoveBetweenStatesInTheAnimationPhaseOfTheFrameTheyChange) {
  SceneHarness h({scene(kWalkGraph)});
  h.frames(3, dt());
  auto& animator = h.component<AnimationController>("Girl");
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_TRUE(animator.getBool("fresh"));
  EXPECT_FALSE(animator.getBool("fall"));
  // The bool is set between frames. Three frames have run, so the fourth takes the transition and
  // Walk is entered at 4 * dt: about 0.067 s at 60 frames per second and 0.133 s at 30.
  animator.setBool("walk", true);
  h.frames(1, dt());
  EXPECT_EQ(animator.currentState(), "Walk");
  EXPECT_NEAR(*h.when("state", "name", "Walk"), 4 * dt(), 1e-6);
  h.frames(5, dt());
  animator.setBool("walk", false);
  h.frames(1, dt());
  // A looping state stays until its condition goes; nothing is entered twice meanwhile.
  EXPECT_THAT(entered(h), ElementsAre("Idle", "Walk", "Idle"));
}

TEST_P(AtFrameRates, ATriggerWaitsForATransitionThatTakesItAndIsConsumedByIt) {
  SceneHarness h({scene(kWalkGraph)});
  h.frames(2, dt());
  auto& animator = h.component<AnimationController>("Girl");
  animator.setTrigger("trip");  // Idle has no transition on it: it stays set
  h.frames(3, dt());
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_TRUE(animator.triggerSet("trip"));
  // The trigger is already waiting when Walk is entered, yet Trip follows one frame later: the two
  // transitions take a frame each.
  animator.setBool("walk", true);
  h.frames(1, dt());
  EXPECT_EQ(animator.currentState(), "Walk");
  h.frames(1, dt());
  EXPECT_EQ(animator.currentState(), "Trip");
  EXPECT_FALSE(animator.triggerSet("trip"));
  // Trip is entered in frame 2 + 3 + 1 + 1 = 7. Dividing its time by dt and rounding gives that
  // number back, and the search for the second Idle starts one frame later, past the Idle of the
  // scene start.
  const double tripAt = *h.when("state", "name", "Trip");
  // Without this, Idle would go straight on to Walk when Trip ends, and the list of entered states
  // would grow by one.
  animator.setBool("walk", false);
  h.runFor(1.0, dt());
  // Trip ends by exit time after its 0.6 s, at that nominal moment whatever the frame length.
  auto idleAgain = h.when("state", "name", "Idle", static_cast<long long>(std::lround(tripAt / dt())) + 1);
  ASSERT_TRUE(idleAgain);
  // The lower bound leaves 1e-9 for rounding. The upper one allows less than a full frame of
  // lateness, as the end of Trip is noticed in the first frame that reaches it.
  EXPECT_GE(*idleAgain, tripAt + 0.6 - 1e-9);
  EXPECT_LT(*idleAgain, tripAt + 0.6 + dt());
  EXPECT_THAT(entered(h), ElementsAre("Idle", "Walk", "Trip", "Idle"));
}

TEST_P(AtFrameRates, AnAnyStateTransitionLeavesEveryStateButIsNotRetakenWhileItsConditionHolds) {
  SceneHarness h({scene(kWalkGraph)});
  h.frames(2, dt());
  auto& animator = h.component<AnimationController>("Girl");
  animator.setBool("walk", true);
  h.frames(2, dt());
  // The condition holds for a whole second, at 60 frames per second for 60 frames. Were the
  // any-state transition taken again from Fall itself, the list would show Fall many times.
  animator.setBool("fall", true);
  h.runFor(1.0, dt());
  EXPECT_EQ(animator.currentState(), "Fall");
  animator.setBool("fall", false);
  // Just one frame is run here: "walk" is still true, so another frame would lead from Idle back
  // to Walk and change the expected list.
  h.frames(1, dt());
  EXPECT_THAT(entered(h), ElementsAre("Idle", "Walk", "Fall", "Idle"));
}

TEST_P(AtFrameRates, ChainsOfExitTimeStatesKeepTheirNominalTimes) {
  // Three states of 0.25 s, 0.35 s and 0.4 s: "C" starts 0.6 s after "A", "D" 1.0 s after.
  SceneHarness h({scene(R"("entry": "A", "states": [
      {"name": "A", "length": 0.25, "transitions": [{"to": "B", "exitTime": 1}]},
      {"name": "B", "length": 0.35, "transitions": [{"to": "C", "exitTime": 1}]},
      {"name": "C", "length": 0.4, "transitions": [{"to": "D", "exitTime": 1}]},
      "D"])")});
  h.runFor(2.0, dt());
  auto& animator = h.component<AnimationController>("Girl");
  EXPECT_EQ(animator.currentState(), "D");
  const double aAt = *h.when("state", "name", "A");
  // The time in D counts from its nominal start, not from the frame that entered it. At 30 frames
  // per second A's 0.25 s are 7.5 frames, so B is entered in the eighth with 0.0167 s already
  // used. If that rest were dropped, B's 10.5 frames would round up to 11 and C would come after
  // 19 frames instead of 18.
  EXPECT_NEAR(animator.stateTime(), h.engine().sceneTime() - (aAt + 1.0), 1e-6);
  for (auto [state, offset] : {std::pair{"B", 0.25}, {"C", 0.6}, {"D", 1.0}}) {
    // Each start may be late by less than one frame, measured from A's entry. The bound is the
    // same for B, C and D, so lateness must not add up along the chain.
    EXPECT_GE(*h.when("state", "name", state), aAt + offset - 1e-6) << state;
    EXPECT_LT(*h.when("state", "name", state), aAt + offset + dt()) << state;
  }
}

TEST_P(AtFrameRates, EventsRunAtTheirTimeWithinTheStateAndOnEveryLoop) {
  SceneHarness h({scene(R"("entry": "Run", "states": [
      {"name": "Run", "length": 0.5, "loop": true,
       "events": [{"time": 0.2, "call": "Girl#EventTarget.Mark"}, {"time": 0, "call": "Girl#EventTarget.Mark"}]}])")});
  h.runFor(1.3, dt());
  const double start = *h.when("state", "name", "Run");
  // Loops begin at 0, 0.5 and 1.0 s. The event at time 0 falls on those moments and the one at 0.2
  // s on 0.2, 0.7 and 1.2; the next would be at 1.5 s, after the 1.3 s run. The data lists the
  // later event first, so this order also shows that events go by time.
  std::vector<double> expected = {0, 0.2, 0.5, 0.7, 1.0, 1.2};
  // Both events leave the same text, so only count and clock tell them apart. The count is
  // asserted first because the loop indexes the moments by the expected times.
  ASSERT_EQ(moments().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_GE(moments()[i].clock, start + expected[i] - 1e-6) << i;
    EXPECT_LT(moments()[i].clock, start + expected[i] + dt()) << i;
  }
}

TEST_P(AtFrameRates, ClipsMoveRotateScaleAndShowTheObjectAndItsChildren) {
  SceneHarness h({scene(R"("entry": "Wave", "states": [
      {"name": "Wave", "length": 1, "clip": [
        {"position": [[0, 0, 0, 0], [1, 2, 0, -1]]},
        {"target": "Body/Arm", "rotation": [[0, 0, 0, 0], [1, 0, 90, 0]], "scale": [[0, 1, 1, 1], [0.5, 2, 2, 2]]},
        {"target": "Star", "active": [[0, true], [0.3, false], [0.8, true]]}]}])")});
  h.frames(1, dt());
  auto& animator = h.component<AnimationController>("Girl");
  SceneObject& girl = h.object("Girl");
  SceneObject& arm = h.object("Girl/Body/Arm");
  h.runFor(0.5, dt());
  // The time is read from the controller rather than taken as 0.5 s, since a frame ran before the
  // half second. The expected values below are computed from it.
  const float t = static_cast<float>(animator.stateTime());
  EXPECT_NEAR(girl.localPosition().x, 2 * t, 1e-4);
  EXPECT_NEAR(girl.localPosition().z, -t, 1e-4);
  EXPECT_NEAR(angleBetween(arm.localRotation(), eulerToQuat({0, 90 * t, 0})), 0, 0.05);
  // The scale keys end at 0.5 s while the state lasts 1 s: the value runs as 1 + 2 * t up to
  // there, for example 1.5 at 0.25 s, and then stays at 2.
  EXPECT_NEAR(arm.localScale().x, t >= 0.5f ? 2.0f : 1 + 2 * t, 1e-4);
  // Active keys switch at their time and are not blended: the star is hidden from 0.3 s until 0.8
  // s, and the clip is now a little past 0.5 s.
  EXPECT_FALSE(h.object("Girl/Star").activeSelf());
  h.runFor(1.0, dt());
  // A clip that does not loop holds its last keys.
  EXPECT_NEAR(girl.localPosition().x, 2, 1e-5);
  EXPECT_NEAR(angleBetween(arm.localRotation(), eulerToQuat({0, 90, 0})), 0, 0.01);
  EXPECT_TRUE(h.object("Girl/Star").activeSelf());
  // Active keys change the flag once each, traced like any change.
  std::vector<bool> flips;
  for (const TraceEvent& e : h.events("active")) flips.push_back(e.flag("on"));
  // The clip has three active keys but the trace shows two changes: the star is active from the
  // start, so the key at time 0 changes nothing.
  EXPECT_THAT(flips, ElementsAre(false, true));
  // Centre and tolerance together accept 0.3 s up to 0.3 s + 2 * dt, at 30 frames per second up to
  // about 0.367 s. That leaves room for the state's entry in the first frame and for the frame
  // that reaches the key.
  EXPECT_NEAR(*h.whenActive("Girl/Star", false), 0.3 + dt(), dt() + 1e-6);
}

TEST_P(AtFrameRates, ALoopingClipStartsOverAtTheEndOfItsLength) {
  SceneHarness h({scene(R"("entry": "Bob", "states": [
      {"name": "Bob", "length": 0.4, "loop": true, "clip": [{"position": [[0, 0, 0, 0], [0.4, 0, 4, 0]]}]}])")});
  h.runFor(1.0, dt());
  const double t = h.component<AnimationController>("Girl").stateTime();
  // The track rises 4 units in 0.4 s, so 10 per second, and falls back to 0 at each loop. At a
  // state time of 0.95 s, fmod gives 0.15 s and the height is 1.5.
  EXPECT_NEAR(h.object("Girl").localPosition().y, 10 * std::fmod(t, 0.4), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Fps, AtFrameRates, ::testing::Values(1.0 / 60, 1.0 / 30),
                         [](const auto& info) { return info.param > 0.02 ? "At30" : "At60"; });

TEST(AnimationGraph, StateCallbacksRunOnEachEntryInOrderWithTheController) {
  moments().clear();
  SceneHarness h({scene(R"("bools": ["up"], "entry": "Sit", "states": [
      {"name": "Sit", "callbacks": [{"type": "EntryRecorder", "label": "one", "fail": true},
                                    {"type": "EntryRecorder", "label": "two", "raise": "up"}],
       "transitions": [{"to": "Stand", "when": ["up"]}]},
      {"name": "Stand", "callbacks": [{"type": "EntryRecorder", "label": "three"}]}])")});
  // Sit is entered in one frame and Stand in the next. The third frame would show an entry too
  // many.
  h.frames(3);
  // The first callback's error is logged and the second still runs; the bool it raised moves
  // the graph on in the next frame.
  ASSERT_EQ(moments().size(), 3u);
  EXPECT_EQ(moments()[0].what, "one Sit");
  EXPECT_EQ(moments()[1].what, "two Sit");
  EXPECT_EQ(moments()[2].what, "three Stand");
  EXPECT_NEAR(moments()[2].clock - moments()[1].clock, h.dt(), 1e-9);
  ASSERT_EQ(h.logLines("error").size(), 1u);
  EXPECT_THAT(h.logLines("error")[0], HasSubstr("EntryRecorder on Girl: callback failed on purpose"));
  // Playing the current state enters it again, callbacks and all.
  h.component<AnimationController>("Girl").play("Stand");
  h.frames(1);
  EXPECT_EQ(moments().back().what, "three Stand");
  EXPECT_EQ(moments().size(), 4u);
}

TEST(AnimationGraph, PlayingAStateTheGraphDoesNotHaveWarnsAndEntersNothing) {
  SceneHarness h({scene(kWalkGraph)});
  h.frames(1);
  auto& animator = h.component<AnimationController>("Girl");
  animator.play("Dance");
  animator.setBool("jump", true);
  // The unknown bool is set twice but the log below holds one warning for it, so a repeated
  // mistake does not fill the log.
  animator.setBool("jump", false);
  h.frames(2);
  EXPECT_EQ(animator.currentState(), "Idle");
  EXPECT_THAT(h.logLines("warning"), ElementsAre("AnimationController on Girl: no state 'Dance'",
                                                 "AnimationController on Girl: no bool parameter 'jump'"));
}

TEST(AnimationGraph, TheLoaderNamesFileObjectAndFieldOfEveryFaultOfAGraph) {
  // `graph` goes into the scene as it stands and carries a single fault; `message` is the part of
  // the report that must appear, so some cases give only its tail.
  struct Case {
    const char* kind;
    std::string graph;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown entry", R"("entry": "Nap", "states": ["Idle"])",
       "g.json: Girl: AnimationController.entry: unknown state \"Nap\""},
      {"transition to nowhere", R"("states": [{"name": "Idle", "transitions": [{"to": "Nap", "exitTime": 1}]}])",
       "g.json: Girl: AnimationController.states: state \"Idle\": transition 0: transition to nowhere: "
       "unknown state \"Nap\""},
      {"undeclared bool", R"("states": [{"name": "Idle", "transitions": [{"to": "Idle", "when": ["!sad"]}]}])",
       "AnimationController.states: state \"Idle\": transition 0: bool \"sad\" is used but never declared"},
      {"undeclared trigger", R"("bools": ["go"], "states": ["Idle"], "anyState": [{"to": "Idle", "trigger": "go"}])",
       "AnimationController.anyState: transition 0: trigger \"go\" is used but never declared in \"triggers\""},
      {"transition without a condition", R"("states": [{"name": "Idle", "transitions": [{"to": "Idle"}]}])",
       "a transition needs \"when\", a \"trigger\" or an \"exitTime\""},
      {"callback that is no state callback",
       R"("states": [{"name": "Idle", "callbacks": [{"type": "EventTarget"}]}])",
       "g.json: Girl: AnimationController.states: entry 0: callbacks: entry 0: EventTarget: not a state callback"},
      {"unknown callback class", R"("states": [{"name": "Idle", "callbacks": [{"type": "Nobody"}]}])",
       "callbacks: entry 0: Nobody: unknown class"},
      {"bad callback field", R"("states": [{"name": "Idle", "callbacks": [{"type": "EntryRecorder", "fail": 3}]}])",
       "callbacks: entry 0: EntryRecorder.fail: wrong type: expected a flag"},
      {"unknown state key", R"("states": [{"name": "Idle", "lenght": 2}])",
       "AnimationController.states: entry 0: unknown key \"lenght\" of animation state"},
      {"two states of one name", R"("states": ["Idle", "Idle"])", "two states are named \"Idle\""},
      {"missing clip target", R"("states": [{"name": "Idle", "clip": [{"target": "Body/Leg", "scale": [[0, 1, 1, 1]]}]}])",
       "state \"Idle\": clip track \"Body/Leg\": no object \"Body/Leg\" below \"Girl\""},
      {"keys out of order", R"("states": [{"name": "Idle", "clip": [{"position": [[0.5, 0, 0, 0], [0.2, 1, 0, 0]]}]}])",
       "clip track \"\": position: key times must not decrease (key 1)"},
      {"key past the length", R"("states": [{"name": "Idle", "length": 0.5, "clip": [{"active": [[0.7, true]]}]}])",
       "active: key 0 at 0.700000 s is outside the state's length"},
      {"malformed key", R"("states": [{"name": "Idle", "clip": [{"position": [[0, 1, 2]]}]}])",
       "position: entry 0: wrong type: expected a key [time, x, y, z]"},
      {"event outside the length", R"("states": [{"name": "Idle", "events": [{"time": 2, "call": "Girl#EventTarget.Mark"}]}])",
       "event \"Girl#EventTarget.Mark\" at 2.000000 s is outside the state's length"},
      {"event of an unknown operation", R"("states": [{"name": "Idle", "events": [{"time": 0, "call": "Girl#EventTarget.Jump"}]}])",
       "events: entry 0: call: 'Girl#EventTarget.Jump': unknown operation"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors = loadErrors(scene(c.graph));
    // One fault must give one message and no follow-up errors. The assertion also protects
    // errors[0] below, and it ends the test at the first case that breaks it.
    ASSERT_EQ(errors.size(), 1u) << c.kind << ": " << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.message)) << c.kind;
    // Checked apart from the message, so that cases giving only a tail still prove that file,
    // object and component are named.
    EXPECT_THAT(errors[0], ::testing::StartsWith("g.json: Girl: AnimationController.")) << c.kind;
  }
  // The counter-check: a sound graph loads with no message, so the errors above come from the
  // faults and not from the scene around them.
  EXPECT_THAT(loadErrors(scene(kWalkGraph)), ::testing::IsEmpty());
}

TEST(AnimationGraph, ACopyOfATemplateGetsItsOwnGraphAndCallbacks) {
  moments().clear();
  SceneHarness h({R"({"objects": [{"name": "Spawner"}], "templates": [
      {"name": "Bird", "components": [{"type": "AnimationController", "entry": "Fly", "states": [
        {"name": "Fly", "length": 0.1, "callbacks": [{"type": "EntryRecorder", "label": "bird"}],
         "transitions": [{"to": "Land", "exitTime": 1}]}, "Land"]}]}]})"});
  auto& bird = h.scene().templates.at("Bird");
  SceneObject& a = h.scene().instantiate(TemplateRef{bird}, Vec3(0.0f), Quat(1, 0, 0, 0));
  // Eight frames must outlast Fly's 0.1 s and the three given to the second bird must not. At 60
  // frames per second that is 0.133 s and 0.05 s.
  h.frames(8);
  SceneObject& b = h.scene().instantiate(TemplateRef{bird}, Vec3(0.0f), Quat(1, 0, 0, 0));
  h.frames(3);
  EXPECT_EQ(a.getComponent<AnimationController>()->currentState(), "Land");
  EXPECT_EQ(b.getComponent<AnimationController>()->currentState(), "Fly");
  // One Fly entry for each copy; the template itself enters no state.
  EXPECT_EQ(moments().size(), 2u);
  // The second bird must still reach Land after the first is gone, which it could not do reliably
  // if the copies shared graph or callbacks.
  h.scene().destroy(a);
  h.frames(10);
  EXPECT_EQ(b.getComponent<AnimationController>()->currentState(), "Land");
}
