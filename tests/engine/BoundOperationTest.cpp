// Operations with arguments from the scene data: read and checked at load like fields, and
// called from buttons, scene events and the replay's call step; the plain string form stays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "engine/trace/Dump.h"
#include "engine/trace/Replay.h"
#include "tests/harness/Harness.h"

namespace ts::test {

// Writes each call and its arguments down as text, so a test can compare order and values in one
// list. `action` and `ready` are themselves filled from scene data, which lets one operation be
// reached through a field, an event, a button or a replay.
class OperationProbe : public SceneScript {
 public:
  BoundOperation action;
  SceneEvent ready;
  std::vector<std::string> calls;

  void Ping() { calls.push_back("Ping"); }
  // std::to_string prints a float with six decimals, so an amount of 2 is noted as "Add 2.000000";
  // the expected strings rely on that.
  void Add(float amount, std::string label, int32_t times) {
    calls.push_back("Add " + std::to_string(amount) + " " + label + " " + std::to_string(times));
  }
  void Point(Ref<SceneObject> at) { calls.push_back("Point " + at->name()); }
  // Moves the probe's own rectangle to `target` over `seconds`, a frame at a time.
  TimedSequence Slide(Ref<ScreenRect> target, float seconds) {
    // The rectangle to move is looked up on the probe's own object, so a scene that calls Slide
    // has to give the probe a ScreenRect. The start is copied once, as the loop overwrites the
    // position it came from.
    Ref<ScreenRect> own = object().getComponent<ScreenRect>();
    const Vec3 from = own->position;
    // The first pass has t = 0 and leaves the rectangle where it is; after each resume t grows by
    // that frame's length. With `seconds` at 0 or below the body is skipped, so nothing is divided
    // by zero and the move becomes a jump.
    for (float t = 0; t < seconds; t += engine().deltaTime()) {
      own->position = from + (t / seconds) * (target->position - from);
      co_await nextFrame();
    }
    // The loop stops before the fraction reaches 1, so the end is set here. The replay test
    // compares the final position exactly and needs this line.
    own->position = target->position;
  }
  void RaiseReady() { ready.raise(); }
  void Act() { action.call(); }

  // These names are what scene data and replays write after "OperationProbe.". Slide is bound like
  // the plain methods although it returns a sequence, and both fields are optional, so a scene may
  // give the type alone.
  static void describe(ClassBinder<OperationProbe>& d) {
    d.field("action", &OperationProbe::action).optional()
        .field("ready", &OperationProbe::ready).optional()
        .op("Ping", &OperationProbe::Ping)
        .op("Add", &OperationProbe::Add)
        .op("Point", &OperationProbe::Point)
        .op("Slide", &OperationProbe::Slide)
        .op("RaiseReady", &OperationProbe::RaiseReady)
        .op("Act", &OperationProbe::Act);
  }
};
TAPSTORY_CLASS(OperationProbe)

namespace {

using ::testing::HasSubstr;

// `probeFields` is placed inside the probe's component, right after its type, and so has to start
// with a comma; `buttonOps` is a whole list. The positions of Probe (0, 0) and Spot (300, 600) are
// the numbers the replay test calculates with.
std::string sceneWith(const std::string& probeFields, const std::string& buttonOps = "[]") {
  return R"({"objects": [
    {"name": "Probe", "components": [{"type": "ScreenRect", "position": [0, 0]}, {"type": "OperationProbe")" +
         probeFields + R"(}]},
    {"name": "Spot", "components": [{"type": "ScreenRect", "position": [300, 600]}]},
    {"name": "Go", "components": [{"type": "ScreenRect", "position": [540, 960], "size": [200, 200]},
                                   {"type": "Button", "onClick": )" +
         buttonOps + "}]}]}";
}

// An empty list means the scene loaded; otherwise the messages of the LoadError come back in their
// order.
std::vector<std::string> loadErrors(const std::string& text) {
  Engine engine(EngineOptions{});
  try {
    SceneLoader::load(engine, "s.json", text, 0);
  } catch (const LoadError& e) {
    return e.messages();
  }
  return {};
}

TEST(BoundOperations, ArgumentsAreCheckedAtLoadLikeFields) {
  // Each `ops` is the button's complete list with a single mistake in it, and `says` is a part of
  // the one message expected.
  struct Case {
    const char* what;
    std::string ops;
    std::string says;
  } cases[] = {
      {"too few", R"([{"call": "Probe#OperationProbe.Add", "args": [1, "x"]}])",
       "Go: Button.onClick: entry 0: 'Probe#OperationProbe.Add': OperationProbe.Add(number, text, whole number) "
       "takes 3 arguments, not 2"},
      {"plain form of an operation that needs arguments", R"(["Probe#OperationProbe.Add"])",
       "takes 3 arguments, not 0: write {\"call\": \"Probe#OperationProbe.Add\", \"args\": [...]}"},
      {"arguments to one that takes none", R"([{"call": "Probe#OperationProbe.Ping", "args": [1]}])",
       "OperationProbe.Ping() takes 0 arguments, not 1"},
      {"wrong type", R"([{"call": "Probe#OperationProbe.Add", "args": [1, 2, 3]}])",
       "'Probe#OperationProbe.Add': argument 2 (text): wrong type: expected a string, got a number"},
      {"whole number", R"([{"call": "Probe#OperationProbe.Add", "args": [1, "x", 1.5]}])",
       "argument 3 (whole number): wrong type: expected a whole number"},
      {"component of the wrong class", R"([{"call": "Probe#OperationProbe.Slide", "args": ["Go#Button", 1]}])",
       "argument 1 (ScreenRect): 'Go#Button' is not a ScreenRect"},
      {"unresolved reference with a suggestion", R"([{"call": "Probe#OperationProbe.Point", "args": ["Spto"]}])",
       "argument 1 (object): unresolved path 'Spto'; did you mean 'Spot'?"},
      {"args not a list", R"([{"call": "Probe#OperationProbe.Point", "args": "Spot"}])",
       "args: wrong type: expected a list, got a string"},
      {"unknown key", R"([{"call": "Probe#OperationProbe.Point", "arsg": ["Spot"]}])",
       "unknown key \"arsg\" of an operation; did you mean 'args'?"},
      {"no call", R"([{"args": ["Spot"]}])", "needs \"call\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors = loadErrors(sceneWith("", c.ops));
    // Exactly one message: the misspelt "arsg", for instance, also leaves Point without its
    // argument, but only the unknown key may be reported.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.says));
  }
}

TEST(BoundOperations, ButtonsEventsAndFieldsCallWithTheirArguments) {
  SceneHarness h({sceneWith(R"(, "action": {"call": "Probe#OperationProbe.Point", "args": ["Spot"]},
      "ready": ["Probe#OperationProbe.Ping", {"call": "Probe#OperationProbe.Add", "args": [0.5, "ready", 2]}])",
                            R"(["Probe#OperationProbe.Ping", {"call": "Probe#OperationProbe.Add", "args": [2, "tap", -1]}])")});
  OperationProbe& p = h.component<OperationProbe>("Probe");
  // The press notes Ping and Add with 2, "tap" and -1. RaiseReady then runs the event's Ping and
  // Add with 0.5, "ready" and 2, and Act runs the field's Point. RaiseReady and Act note nothing
  // themselves, so five entries remain, in list order.
  h.component<Button>("Go").press();
  h.call("Probe#OperationProbe.RaiseReady");
  h.call("Probe#OperationProbe.Act");
  EXPECT_EQ(p.calls, (std::vector<std::string>{"Ping", "Add 2.000000 tap -1", "Ping", "Add 0.500000 ready 2",
                                               "Point Spot"}));
  // The dump writes what was given, so a dumped scene reads back the same.
  std::string dump = dumpScene(h.engine());
  // An operation without arguments is dumped as a plain string and one with arguments as an
  // object. The number comes back as 2, as it was given, and not as the float's text.
  EXPECT_THAT(dump, HasSubstr(R"("onClick":["Probe#OperationProbe.Ping",{"call":"Probe#OperationProbe.Add","args":[2,"tap",-1]}])"));
  EXPECT_THAT(dump, HasSubstr(R"("action":{"call":"Probe#OperationProbe.Point","args":["Spot"]})"));
}

// A load resolves a class and operation once: binding them again from another path must
// still find that path's own component, and say what the first binding would have said.
TEST(BoundOperations, AnOperationBoundAgainFindsTheComponentOfItsOwnPath) {
  // B carries two probes behind a ScreenRect, so ":1" has to count within the class and not over
  // all components. Plain has no probe, for the failing cases.
  auto sceneOf = [](const std::string& ops) {
    return R"({"objects": [
      {"name": "A", "components": [{"type": "OperationProbe"}]},
      {"name": "B", "components": [{"type": "ScreenRect"}, {"type": "OperationProbe"}, {"type": "OperationProbe"}]},
      {"name": "Plain", "components": [{"type": "ScreenRect"}]},
      {"name": "Go", "components": [{"type": "ScreenRect", "size": [10, 10]}, {"type": "Button", "onClick": )" +
           ops + "}]}]}";
  };
  // A and B's second probe are each bound twice, B's first once. A binding that reused an earlier
  // component would move a Ping to the wrong probe, and the counts 2, 1 and 2 below would not
  // hold.
  SceneHarness h({sceneOf(R"(["A#OperationProbe.Ping", "B#OperationProbe.Ping", "B#OperationProbe:1.Ping",
                             "A#OperationProbe.Ping", "B#OperationProbe:1.Ping"])")});
  h.component<Button>("Go").press();
  EXPECT_EQ(h.component<OperationProbe>("A").calls, (std::vector<std::string>{"Ping", "Ping"}));
  SceneObject& b = h.object("B");
  EXPECT_EQ(static_cast<OperationProbe*>(b.component("OperationProbe", 0))->calls, std::vector<std::string>{"Ping"});
  EXPECT_EQ(static_cast<OperationProbe*>(b.component("OperationProbe", 1))->calls,
            (std::vector<std::string>{"Ping", "Ping"}));
  // The fourth entry repeats the first and must keep its own text, although class and operation
  // were resolved before.
  EXPECT_EQ(h.component<Button>("Go").onClick[3].text.str(), "A#OperationProbe.Ping");

  struct Case {
    const char* what;
    const char* op;
    std::string says;
  } cases[] = {
      {"an object without the class", "Plain#OperationProbe.Ping",
       "unresolved path 'Plain#OperationProbe': the object has no such component"},
      {"fewer of the class than the index", "A#OperationProbe:1.Ping",
       "unresolved path 'A#OperationProbe:1': the object has no such component"},
      {"a path that is not there", "Nope#OperationProbe.Ping", "unresolved path 'Nope'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The faulty operation is loaded alone, then behind two good ones that have already resolved
    // the same class and operation.
    const std::vector<std::string> cold = loadErrors(sceneOf("[\"" + std::string(c.op) + "\"]"));
    const std::vector<std::string> warm =
        loadErrors(sceneOf(R"(["A#OperationProbe.Ping", "B#OperationProbe:1.Ping", ")" + std::string(c.op) + "\"]"));
    ASSERT_EQ(cold.size(), 1u) << ::testing::PrintToString(cold);
    ASSERT_EQ(warm.size(), 1u) << ::testing::PrintToString(warm);
    EXPECT_THAT(cold[0], HasSubstr(c.says));
    // The two messages differ in the entry number, 0 against 2. Cutting each one after its "entry
    // N: ", which is 9 characters long, leaves the parts that must be equal.
    const std::string after = warm[0].substr(warm[0].find("entry 2: ") + 9);
    EXPECT_EQ(after, cold[0].substr(cold[0].find("entry 0: ") + 9));
  }
}

// `events` is the whole list of a state that lasts 1 s, so event times have to lie within that
// second.
std::string waveWith(const std::string& events) {
  return R"({"objects": [
    {"name": "Probe", "components": [{"type": "OperationProbe"},
      {"type": "AnimationController", "entry": "Wave", "states": [
        {"name": "Wave", "length": 1, "events": )" +
         events + "}]}]}]}";
}

TEST(BoundOperations, AnAnimationEventCallsWithItsArgumentsBesideOrInsideItsCall) {
  SceneHarness h({waveWith(R"([
      {"time": 0.5, "call": {"call": "Probe#OperationProbe.Add", "args": [3, "nested", 1]}},
      {"time": 0.6, "args": [4, "flat", 2], "call": "Probe#OperationProbe.Add"},
      {"time": 0.7, "call": "Probe#OperationProbe.Ping"}])")});
  // One second passes all three events. The second one writes "args" before "call", so the order
  // of the keys must not matter.
  h.runFor(1.0);
  EXPECT_EQ(h.component<OperationProbe>("Probe").calls,
            (std::vector<std::string>{"Add 3.000000 nested 1", "Add 4.000000 flat 2", "Ping"}));

  struct Case {
    const char* what;
    std::string events;
    std::string says;
  } cases[] = {
      {"arguments in both places",
       R"([{"time": 0.5, "call": {"call": "Probe#OperationProbe.Add", "args": [3, "x", 1]}, "args": [3, "x", 1]}])",
       "Probe: AnimationController.states: entry 0: events: entry 0: call: wrong type: expected the operation's "
       "name (\"Path#Class.Operation\"), as \"args\" stands beside it, got an object"},
      {"too few beside", R"([{"time": 0.5, "call": "Probe#OperationProbe.Add", "args": [3]}])",
       "call: 'Probe#OperationProbe.Add': OperationProbe.Add(number, text, whole number) takes 3 arguments, not 1"},
      {"arguments with no call", R"([{"time": 0.5, "args": [3, "x", 1]}])", "events: entry 0: missing call"},
      {"misspelt arguments", R"([{"time": 0.5, "call": "Probe#OperationProbe.Add", "arsg": [3, "x", 1]}])",
       "unknown key \"arsg\" of animation event; did you mean 'args'?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> errors = loadErrors(waveWith(c.events));
    // Arguments in both places are refused even when they agree, as in the first case, where the
    // two lists are the same.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_THAT(errors[0], HasSubstr(c.says));
  }
}

TEST(BoundOperations, AReferenceArgumentThatDiesIsAnErrorOfThatCallOnly) {
  SceneHarness h({sceneWith("", R"([{"call": "Probe#OperationProbe.Point", "args": ["Spot"]}, "Probe#OperationProbe.Ping"])")});
  // The reference was good when the scene loaded and dies only now, so the load check cannot catch
  // it. The press must log an error for Point without entering it, and still go on to Ping.
  h.scene().destroy(h.object("Spot"));
  h.frames(1);
  h.component<Button>("Go").press();
  EXPECT_EQ(h.component<OperationProbe>("Probe").calls, std::vector<std::string>{"Ping"});
  ASSERT_EQ(h.logLines("error").size(), 1u);
  EXPECT_THAT(h.logLines("error")[0], HasSubstr("Point argument"));
}

TEST(BoundOperations, TheReplaysCallStepStartsASequenceWithArguments) {
  SceneHarness h({sceneWith("")});
  ReplayPlayer player(Replay::parse(R"({"steps": [
      {"at": 0.5, "call": "Probe#OperationProbe.Slide", "args": ["Spot#ScreenRect", 1.0]}]})", "r.json"));
  h.engine().setInputSource(&player);
  h.runFor(1.0);
  // The step starts Slide at 0.5 s with a duration of 1 s, so at 1 s half of the way is done: 150
  // of 300 and 300 of 600. The tolerances are 2 % of each distance, which is 0.02 s of movement.
  const Vec3 halfway = h.component<ScreenRect>("Probe").position;
  EXPECT_NEAR(halfway.x, 150.0f, 6.0f);
  EXPECT_NEAR(halfway.y, 300.0f, 12.0f);
  h.runFor(1.0);
  // Slide is over at about 1.5 s, so after 2 s the probe stands exactly on Spot.
  EXPECT_EQ(h.component<ScreenRect>("Probe").position, Vec3(300, 600, 0));
  EXPECT_FALSE(player.failed()) << player.failure();
}

TEST(BoundOperations, AReplayCallThatDoesNotFitFailsNamingFileStepAndTheNearestPath) {
  SceneHarness h({sceneWith("")});
  ReplayPlayer player(Replay::parse(R"({"steps": [
      {"at": 0.1, "call": "Prboe#OperationProbe.Point", "args": ["Spot"]}]})", "r.json"));
  h.engine().setInputSource(&player);
  // Parsing accepts the misspelt path, because a replay's text is read without a scene. The
  // mistake comes out when the step falls due at 0.1 s, so the run has to go past that.
  h.runFor(0.2);
  ASSERT_TRUE(player.failed());
  EXPECT_EQ(player.failure(),
            "r.json: replay step 0 (at 0.1 s, call \"Prboe#OperationProbe.Point\"): unresolved path 'Prboe'; "
            "did you mean 'Probe'?");
}

TEST(ReplayFile, EveryProblemIsReportedAtOnceWithItsStep) {
  try {
    // Step 0 is correct and must add no message. The list below is compared as a whole: the file's
    // own keys come first, then steps 1 to 5 with one message each.
    Replay::parse(R"({"dt": 0, "speed": 2, "steps": [
        {"at": 1, "press": "A"},
        {"at": -1, "press": "A"},
        {"at": 2, "key": "Nope"},
        {"at": 3, "press": "A", "args": [1]},
        {"at": 4, "call": "A#B.C", "args": 5},
        {"at": 5, "prses": "A"}]})", "r.json");
    // Reached only if parse returns, which would mean that the faulty text was accepted.
    FAIL() << "parsed";
  } catch (const LoadError& e) {
    EXPECT_EQ(e.messages(), (std::vector<std::string>{
                                "r.json: dt: must be a positive number of seconds",
                                "r.json: unknown key \"speed\"; did you mean 'seed'?",
                                "r.json: steps[1]: \"at\" (seconds >= 0) is missing or not a number",
                                "r.json: steps[2]: key: unknown key \"Nope\"",
                                "r.json: steps[3]: args: only a call takes arguments",
                                "r.json: steps[4]: args: must be a list of the operation's arguments",
                                "r.json: steps[5]: unknown key \"prses\"; did you mean 'press'?",
                            }));
  }
}

// The phone's emoji move is the scene's to start: a button or an animation event calls it
// with a target and a duration.
TEST(BoundOperations, ThePhonesEmojiMoveIsCallableWithATargetAndADuration) {
  auto h = SceneHarness::gameBuild({.bootScene = 1});
  ReplayPlayer player(Replay::parse(R"({"steps": [
      {"at": 0.2, "call": "Canvas/Phone#MobileHandler.EmoCo", "args": ["Canvas/Win#ScreenRect", 0.5]}]})",
                                    "r.json"));
  h->engine().setInputSource(&player);
  const Vec3 target = h->component<ScreenRect>("Canvas/Win").position;
  const Vec3 start = h->component<ScreenRect>("Canvas/Phone/Emoji").position;
  // If the emoji already stood on the target, the checks of its movement would mean nothing.
  ASSERT_NE(start, target);
  // The move begins at 0.2 s and lasts 0.5 s, so at 0.45 s it is about halfway in time. The test
  // asks only that the emoji has left its start and come nearer to the target, which leaves the
  // curve of the move open.
  h->runFor(0.45);
  const Vec3 moving = h->component<ScreenRect>("Canvas/Phone/Emoji").position;
  EXPECT_GT(glm::length(moving - start), 1.0f);
  EXPECT_LT(glm::length(moving - target), glm::length(start - target));
  EXPECT_FALSE(player.failed()) << player.failure();
}

}  // namespace
}  // namespace ts::test
