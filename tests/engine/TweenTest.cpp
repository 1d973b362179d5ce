// Tweens: every kind against hand-computed values, exact end values, completions on the
// one timeline with sequence resumes, tween sequences and the outline's bounce, stopping,
// objects and scripts that go, scene ends, and bad values. Each timing case runs at 60 and
// 30 frames per second (and where it matters at 10, so several events share a frame).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/SceneLoader.h"
#include "engine/render/Outline.h"
#include "engine/scene/SceneScript.h"
#include "engine/tween/TweenRunner.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// A function-local static, shared by the tests of this file in one process. A test that reads it
// clears it first, in SetUp() or at the top of its loop.
std::vector<std::string>& journal() {
  static std::vector<std::string> entries;
  return entries;
}

// Starts tweens and sequences on the test's behalf; its completion actions note themselves.
class TweenProbe : public SceneScript {
 public:
  Ref<SceneObject> target;  // a field, so a dead one is named in error lines

  // Opens the script's own tween access to the tests. Tweens made through it belong to this
  // script: error lines name it, and completion actions are dropped once it is removed.
  Tweens tw() { return tweens(); }
  SequenceHandle run(TimedSequence s) { return start(std::move(s)); }
  // Writes to two places: the journal gives the order of the notes, and the trace's "mark" event
  // gives the time at which each one ran.
  void note(const std::string& what) {
    journal().push_back(what);
    engine().trace().event("mark").str("name", what);
  }
  static void describe(ClassBinder<TweenProbe>& d) { d.field("target", &TweenProbe::target).optional(); }
};
TAPSTORY_CLASS(TweenProbe)

const char* kScene = R"({"scene": "tweens", "objects": [
    {"name": "Probe", "components": [{"type": "TweenProbe", "target": "Box"}]},
    {"name": "Box"},
    {"name": "Ball", "position": [1, 2, 3]},
    {"name": "Turn", "rotation": [0, 170, 0]},
    {"name": "Parent", "position": [10, 0, 0], "scale": [2, 2, 2], "children": [{"name": "Child"}]},
    {"name": "Pillow", "scale": [2, 2, 2], "components": [{"type": "Outline"}]}]})";

const char* kOtherScene = R"({"scene": "other", "objects": [{"name": "Box"}]})";

void expectVec(Vec3 got, Vec3 want, const std::string& what, float tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance) << what;
  EXPECT_NEAR(got.y, want.y, tolerance) << what;
  EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

// Compares by the angle between the rotations and not by component, because q and -q are the same
// rotation.
void expectRotation(Quat got, Vec3 wantEuler, const std::string& what) {
  EXPECT_LT(angleBetween(got, eulerToQuat(wantEuler)), 0.01f) << what;
}

// The parameter is the frame rate, so each TEST_P runs once at 60 and once at 30 frames per
// second.
class Tweening : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { journal().clear(); }
  double dt() const { return 1.0 / GetParam(); }
  // Runs whole frames up to scaled time `t` (a multiple of the frame time).
  void runTo(test::SceneHarness& h, double t) {
    // `t` is absolute, so the frames already run are taken off: at 30 fps, runTo(0.2) runs 6
    // frames and a following runTo(0.5) runs 15 - 6 = 9. Rounding keeps a quotient such as 8.9999
    // from losing a frame. This holds only while each earlier frame used dt() and the time scale
    // was 1.
    int frames = static_cast<int>(std::lround(t / dt())) - static_cast<int>(h.engine().frameNumber());
    h.frames(frames, dt());
  }
  static TweenProbe& probe(test::SceneHarness& h) { return h.component<TweenProbe>("Probe"); }
};

INSTANTIATE_TEST_SUITE_P(FrameRates, Tweening, ::testing::Values(60, 30),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

// Starts one tween per object, so the curves cannot disturb each other, and samples them at 0.2,
// 0.5 and 1.0. Samples on the way have a tolerance; the end values are compared exactly.
TEST_P(Tweening, EveryKindPassesHandComputedValuesAndEndsExactly) {
  test::SceneHarness h({kScene});
  Tweens tw = probe(h).tw();
  SceneObject& box = h.object("Box");
  SceneObject& ball = h.object("Ball");
  SceneObject& turn = h.object("Turn");
  SceneObject& child = h.object("Parent/Child");
  SceneObject& pillow = h.object("Pillow");

  tw.move(box, {10, 0, -4}, 1.0f);                       // out-quad by default
  tw.moveX(ball, 5.0f, 1.0f).ease(Ease::Linear);         // y and z stay
  tw.rotate(turn, {0, -170, 0}, 1.0f).ease(Ease::Linear);  // 20 degrees across 180
  // Child is moved in its parent's space, so the parent's offset and scale enter only into the
  // world position.
  tw.moveLocal(child, {1, 0, 0}, 1.0f).ease(Ease::Linear);
  tw.scale(pillow, {3, 1, 2}, 1.0f).ease(Ease::InQuad);

  runTo(h, 0.2);
  // out-quad: 1 - 0.8^2 = 0.36
  expectVec(box.position(), {3.6f, 0, -1.44f}, "move at 0.2");
  // Linear from 1 to 5: 1 + 4 * 0.2 = 1.8, with y and z left at Ball's own 2 and 3.
  expectVec(ball.position(), {1.8f, 2, 3}, "moveX at 0.2");
  expectRotation(turn.rotation(), {0, 174, 0}, "rotate at 0.2 turns towards 180, not back through 0");
  expectVec(child.localPosition(), {0.2f, 0, 0}, "moveLocal at 0.2");
  // The parent stands at x = 10 with scale 2, so local 0.2 becomes 10 + 2 * 0.2 = 10.4.
  expectVec(child.position(), {10.4f, 0, 0}, "moveLocal at 0.2, in the world");
  // In-quad progress is 0.2^2 = 0.04, giving x = 2 + 0.04 and y = 2 - 0.04; z starts and ends at
  // 2.
  expectVec(pillow.localScale(), {2.04f, 1.96f, 2}, "scale at 0.2 (in-quad: 0.04)");

  runTo(h, 0.5);
  // Out-quad at half time is 1 - 0.5^2 = 0.75, so 10 becomes 7.5 and -4 becomes -3.
  expectVec(box.position(), {7.5f, 0, -3}, "move at 0.5");
  expectRotation(turn.rotation(), {0, 180, 0}, "rotate at 0.5");

  runTo(h, 1.0);
  EXPECT_EQ(box.position(), Vec3(10, 0, -4)) << "the end value is written exactly";
  EXPECT_EQ(ball.position(), Vec3(5, 2, 3));
  EXPECT_EQ(turn.rotation(), eulerToQuat({0, -170, 0}));
  EXPECT_EQ(child.localPosition(), Vec3(1, 0, 0));
  EXPECT_EQ(pillow.localScale(), Vec3(3, 1, 2));
  // Finished tweens must also leave the runner, not just stop writing.
  EXPECT_EQ(h.engine().scene().tweens().runningCount(), 0u);
}

// Two progress values are at work: the eased one moves the object along the line, the raw one
// drives the hops, so the hops take equal time although the line slows down.
TEST_P(Tweening, JumpHopsOnTheRawProgressAlongTheEasedLine) {
  test::SceneHarness h({kScene});
  SceneObject& box = h.object("Box");
  probe(h).tw().jump(box, {4, 0, 0}, 2.0f, 2, 1.0f);  // out-quad line, two hops of 2
  struct Sample {
    double t;
    Vec3 at;
  };
  // line x = 4 * (1 - (1 - t)^2); hop q = frac(2t); y = 2 * 4q(1 - q)
  for (Sample s : {Sample{0.2, {1.44f, 1.92f, 0}}, Sample{0.5, {3.0f, 0, 0}},
                   Sample{0.6, {3.36f, 1.28f, 0}}, Sample{0.8, {3.84f, 1.92f, 0}}}) {
    // At 0.2, x = 4 * (1 - 0.64) = 1.44 and q = 0.4, so y = 2 * 4 * 0.4 * 0.6 = 1.92. At 0.5 the
    // first hop has just landed: q wraps to 0 and y is 0.
    runTo(h, s.t);
    expectVec(box.position(), s.at, "jump at " + std::to_string(s.t));
  }
  runTo(h, 1.0);
  EXPECT_EQ(box.position(), Vec3(4, 0, 0));
}

TEST_P(Tweening, LookAtAndRotateToTurnByTheShortestWay) {
  test::SceneHarness h({kScene});
  Tweens tw = probe(h).tw();
  SceneObject& box = h.object("Box");
  SceneObject& turn = h.object("Turn");
  // The third argument is a point to face, not a direction; from the origin, (10, 0, 0) lies along
  // +X, a yaw of 90 degrees.
  tw.lookAt(box, {10, 0, 0}, 1.0f).ease(Ease::Linear);          // from facing +Z to facing +X
  tw.rotateTo(turn, eulerToQuat({0, -150, 0}), 1.0f).ease(Ease::Linear);  // 170 -> 210: 40 degrees
  runTo(h, 0.5);
  expectRotation(box.rotation(), {0, 45, 0}, "lookAt half way");
  // Half of the 40 degrees from 170 gives 190; the long way round would pass through 10 instead.
  expectRotation(turn.rotation(), {0, 190, 0}, "rotateTo half way");
  runTo(h, 1.0);
  expectRotation(box.rotation(), {0, 90, 0}, "lookAt at the end");
  // The exact end value is the normalized form of the quaternion passed in, so the expected one is
  // normalized too.
  EXPECT_EQ(turn.rotation(), glm::normalize(eulerToQuat({0, -150, 0})));
}

TEST_P(Tweening, ACompletionStartsATweenOfTheSameObjectAtItsNominalTime) {
  test::SceneHarness h({kScene});
  TweenProbe& p = probe(h);
  SceneObject& box = h.object("Box");
  // The action reads the position and then starts a tween on the same axis. The first tween's end
  // value must already be written by then, and must not be written again over the second tween.
  p.tw().moveX(box, 10.0f, 0.25f).ease(Ease::Linear).onComplete([&p, &box] {
    p.note("first done at x " + std::to_string(box.position().x));
    p.tw().moveX(box, 20.0f, 0.5f).ease(Ease::Linear).onComplete([&p] { p.note("second done"); });
  });
  // 30 fps: the first is due between frames (0.2333, 0.2667); the second starts at 0.25,
  // not at the frame's clock.
  runTo(h, 0.3);
  EXPECT_NEAR(box.position().x, 11.0f, 1e-4f) << "10 + 10 * (0.3 - 0.25) / 0.5";
  runTo(h, 0.6);
  // 10 + 10 * (0.6 - 0.25) / 0.5 = 17; a start taken from the 30 fps frame clock, 0.2667, would
  // give about 16.67.
  EXPECT_NEAR(box.position().x, 17.0f, 1e-4f);
  runTo(h, 0.8);
  EXPECT_EQ(box.position().x, 20.0f);
  // The x of exactly 10 shows that the end value is in place before the completion action runs.
  EXPECT_EQ(journal(), (std::vector<std::string>{"first done at x 10.000000", "second done"}));

  std::vector<std::string> timeline;
  for (const auto& e : h.events("tween")) {
    timeline.push_back(e.str("phase") + " " + e.str("kind") + " " + e.str("obj"));
    // The duration tells the two tweens apart: 0.25 runs from 0 to 0.25, and 0.5 runs from 0.25 to
    // 0.75. The tolerance of 1e-6 is far below a frame, so events stamped with the frame's time
    // would fail at 30 fps.
    EXPECT_NEAR(e.st, e.str("phase") == "start" ? (e.num("dur") == 0.25 ? 0.0 : 0.25)
                                                : (e.num("dur") == 0.25 ? 0.25 : 0.75),
                1e-6);
  }
  EXPECT_EQ(timeline, (std::vector<std::string>{"start moveX Box", "end moveX Box", "start moveX Box",
                                                "end moveX Box"}));
  EXPECT_EQ(h.events("tween").back().num("to"), 20.0);
}

// A wait chain of a sequence and a chain of completions, merged by nominal time; on ties the
// one scheduled first goes first.
TimedSequence Waits(TweenProbe& p) {
  co_await wait(0.375);
  p.note("s1");
  // Counted from the nominal end of the first wait, 0.375, and not from the frame that resumed the
  // sequence, so it is due at 0.75.
  co_await wait(0.375);
  p.note("s2");
}

TEST(TweenTimeline, CompletionsAndSequenceStepsInterleaveByNominalTimeAtAnyFrameRate) {
  // The coarser the frame, the more events share it: at 0.4 the first frame holds t1 and s1, and
  // the second holds t2 and the three events due at 0.75.
  for (double dt : {1.0 / 60, 1.0 / 30, 0.1, 0.4}) {
    journal().clear();
    test::SceneHarness h({kScene});
    TweenProbe& p = h.component<TweenProbe>("Probe");
    SceneObject& box = h.object("Box");
    SceneObject& ball = h.object("Ball");
    // Scheduled before the sequence's second wait: first on the tie at 0.75.
    p.tw().moveY(ball, 1.0f, 0.75f).onComplete([&p] { p.note("early 0.75"); });
    p.run(Waits(p));
    // Each completion starts the next tween on the same axis, due at 0.25, 0.5 and 0.75. These
    // times and the waits of 0.375 are exact in binary, so the ties at 0.75 are real ties and not
    // rounding luck.
    p.tw().moveX(box, 1.0f, 0.25f).onComplete([&p, &box] {
      p.note("t1");
      p.tw().moveX(box, 2.0f, 0.25f).onComplete([&p, &box] {
        p.note("t2");
        // Scheduled after the sequence's second wait (made at 0.375): after it on the tie.
        p.tw().moveX(box, 3.0f, 0.25f).onComplete([&p] { p.note("t3"); });
      });
    });
    h.runFor(1.2, dt);
    EXPECT_EQ(journal(), (std::vector<std::string>{"t1", "s1", "t2", "early 0.75", "s2", "t3"}))
        << "dt " << dt;
    std::vector<double> st;
    // The journal proves the order; the trace times prove that each action ran at its nominal time
    // and not at the end of its frame.
    for (const auto& e : h.events("mark")) st.push_back(e.st);
    ASSERT_EQ(st.size(), 6u);
    for (size_t i = 0; i < st.size(); ++i)
      EXPECT_NEAR(st[i], (std::vector<double>{0.25, 0.375, 0.5, 0.75, 0.75, 0.75})[i], 1e-6) << "dt " << dt;
    EXPECT_EQ(box.position().x, 3.0f);
  }
}

// A bounce is two tweens of 0.2 s, up and back down. From 2 the top is 2.4, a factor of 1.2, and
// the scale it returns to is the one found when bounce() was called.
TEST_P(Tweening, BounceGrowsByTheFactorAndReturnsToTheScaleAtTheCall) {
  test::SceneHarness h({kScene});
  SceneObject& pillow = h.object("Pillow");
  h.call("Pillow#Outline.bounce");
  runTo(h, 0.1);
  EXPECT_GT(pillow.localScale().x, 2.0f);
  runTo(h, 0.2);
  EXPECT_EQ(pillow.localScale(), Vec3(2.4f)) << "the top of the bounce at 0.2 s";
  runTo(h, 0.3);
  EXPECT_LT(pillow.localScale().x, 2.4f);
  // A second bounce during the first takes the enlarged scale as its base.
  h.call("Pillow#Outline.bounce");
  // No frame has run since the call, so this is still the scale the second bounce started from.
  float base = pillow.localScale().x;
  runTo(h, 0.7);
  // The first bounce ends at 0.4, while the second goes on writing until 0.7, so the second one's
  // base is what remains.
  EXPECT_NEAR(pillow.localScale().x, base, 1e-5f);
  // End times are printed with six decimals and then cut to four characters, so 0.1999999 reads
  // "0.20" and not "0.19". Expected are 0.2 and 0.4 for the first bounce, and 0.3 + 0.2 and 0.3 +
  // 0.4 for the second.
  std::vector<std::string> ends;
  for (const auto& e : h.events("tween"))
    if (e.str("phase") == "end") ends.push_back(std::to_string(e.st).substr(0, 4));
  EXPECT_EQ(ends, (std::vector<std::string>{"0.20", "0.40", "0.50", "0.70"}));
}

TEST_P(Tweening, StoppingEndsWithoutEndValueOrActionAndAStaleHandleDoesNothing) {
  test::SceneHarness h({kScene});
  TweenProbe& p = probe(h);
  SceneObject& box = h.object("Box");
  TweenHandle h1 = p.tw().moveX(box, 10.0f, 1.0f).ease(Ease::Linear).onComplete([&p] { p.note("done"); }).handle();
  runTo(h, 0.5);
  EXPECT_TRUE(p.tw().running(h1));
  p.tw().stop(h1);
  EXPECT_FALSE(p.tw().running(h1));
  runTo(h, 1.5);
  // Stopped half way along a linear 0 to 10, so x stays at 5 although the clock has passed the
  // tween's end at 1.0.
  EXPECT_NEAR(box.position().x, 5.0f, 1e-4f);
  EXPECT_TRUE(journal().empty());

  // The stale handle may name a reused slot: it must not stop the new tween.
  TweenHandle h2 = p.tw().moveX(box, 0.0f, 0.5f).handle();
  p.tw().stop(h1);
  EXPECT_TRUE(p.tw().running(h2));

  // A stopped sequence ends its playing member and the ones after it.
  TweenHandle seq = p.tw().sequence().moveY(box, 1.0f, 0.25f).moveY(box, 2.0f, 0.25f).handle();
  runTo(h, 1.6);
  p.tw().stop(seq);
  runTo(h, 2.5);
  EXPECT_LT(box.position().y, 1.0f + 1e-5f);
  EXPECT_EQ(box.position().x, 0.0f) << "the other tween still completed";
}

TEST_P(Tweening, ADestroyedObjectEndsItsTweensQuietly) {
  test::SceneHarness h({kScene});
  TweenProbe& p = probe(h);
  SceneObject& box = h.object("Box");
  p.tw().move(box, {5, 0, 0}, 1.0f).onComplete([&p] { p.note("box done"); });
  // Its first member moves Ball and is playing when Box is destroyed; the second needs Box. The
  // sequence then has no completion to report, even though Ball still exists.
  p.tw().sequence().moveX(h.object("Ball"), 3.0f, 0.5f).moveX(box, 3.0f, 0.5f).onComplete([&p] {
    p.note("sequence done");
  });
  // The control case: a tween on an untouched object still completes, at 2.0, and gives the one
  // journal entry.
  p.tw().moveX(h.object("Ball"), 9.0f, 2.0f).onComplete([&p] { p.note("ball done"); });
  runTo(h, 0.3);
  h.scene().destroy(box);
  runTo(h, 2.5);
  EXPECT_EQ(journal(), (std::vector<std::string>{"ball done"}));
  EXPECT_TRUE(h.logLines("error").empty());
  EXPECT_EQ(h.scene().tweens().runningCount(), 0u);
}

TEST_P(Tweening, TheActionOfARemovedScriptDoesNotRun) {
  test::SceneHarness h({kScene});
  TweenProbe& p = probe(h);
  SceneObject& box = h.object("Box");
  p.tw().moveX(box, 1.0f, 0.5f).onComplete([&p] { p.note("ran"); });
  // The script goes at the end of the first frame, long before the tween is due at 0.5. The action
  // captures p by reference, so running it then would touch a removed component.
  h.object("Probe").removeComponentAtEndOfFrame(p);
  runTo(h, 1.0);
  EXPECT_EQ(box.position().x, 1.0f) << "the move itself belongs to the object and completes";
  EXPECT_TRUE(journal().empty());
}

TEST_P(Tweening, TweensEndWithTheirScene) {
  test::SceneHarness h({kScene, kOtherScene});
  TweenProbe& p = probe(h);
  p.tw().moveX(h.object("Box"), 5.0f, 1.0f).onComplete([&p] { p.note("ran"); });
  runTo(h, 0.5);
  h.engine().scenes().loadScene(1);
  // This frame carries out the scene switch; p and the objects of the first scene must not be used
  // after it.
  h.frames(1, dt());
  EXPECT_EQ(h.scene().name(), "other");
  // At least one second at either rate, more than the 0.5 s the tween had left, so a surviving
  // completion would have shown itself.
  h.frames(60, dt());
  // The second scene has a Box too, at the origin, so a tween carried over to the new object would
  // be seen here.
  EXPECT_EQ(h.object("Box").position(), Vec3(0.0f));
  EXPECT_TRUE(journal().empty());
}

TEST_P(Tweening, TweensStandStillWhileTheTimeScaleIsZero) {
  test::SceneHarness h({kScene});
  SceneObject& box = h.object("Box");
  probe(h).tw().moveX(box, 1.0f, 1.0f).ease(Ease::Linear);
  runTo(h, 0.5);
  h.engine().setTimeScale(0.0f);
  h.frames(100, dt());
  EXPECT_NEAR(box.position().x, 0.5f, 1e-4f);
  h.engine().setTimeScale(1.0f);
  // runTo() cannot be used here: the 100 frames at time scale 0 raised the frame number without
  // moving scaled time. Running 0.2 s more takes x from 0.5 to 0.7.
  h.frames(static_cast<int>(std::lround(0.2 / dt())), dt());
  EXPECT_NEAR(box.position().x, 0.7f, 1e-4f);
}

// The coroutine keeps its parameters as references, so the probe and the box must live until its
// last step has run.
TimedSequence ZeroAfterAWait(TweenProbe& p, SceneObject& box) {
  co_await wait(0.1);
  // Started from a sequence step, so the tween begins in the middle of a frame; the test then sees
  // what that same frame shows and what waits for the next one.
  p.tw().moveX(box, 4.0f, 0.0f).onComplete([&p] { p.note("done"); });
}

TEST_P(Tweening, AZeroDurationShowsItsEndAtOnceAndCompletesNextFrame) {
  test::SceneHarness h({kScene});
  TweenProbe& p = probe(h);
  SceneObject& box = h.object("Box");
  p.run(ZeroAfterAWait(p, box));
  runTo(h, 0.1);
  EXPECT_EQ(box.position().x, 4.0f);
  EXPECT_TRUE(journal().empty());
  h.frames(1, dt());
  EXPECT_EQ(journal(), (std::vector<std::string>{"done"}));
}

// The journal outlives each test: whatever ran before must not look like a completion here.
class TweenErrors : public ::testing::Test {
 protected:
  void SetUp() override { journal().clear(); }
};

TEST_F(TweenErrors, BadValuesAreLoggedWithScriptAndFieldAndNotStarted) {
  struct Case {
    const char* name;
    // Takes the probe as well because the dead-target case passes the field itself, whose name has
    // to appear in the message.
    std::function<Tween(Tweens&, SceneObject&, TweenProbe&)> start;
    const char* expected;
  };
  const float nan = std::nanf("");
  std::vector<Case> cases = {
      {"negative duration", [](Tweens& t, SceneObject& o, TweenProbe&) { return t.moveX(o, 1, -1); },
       "tween moveX of 'Box': duration: -1 is negative"},
      {"infinite duration", [](Tweens& t, SceneObject& o, TweenProbe&) { return t.scale(o, Vec3(1), INFINITY); },
       "tween scale of 'Box': duration: inf is not finite"},
      {"negative hops", [](Tweens& t, SceneObject& o, TweenProbe&) { return t.jump(o, Vec3(1), 2, -1, 1); },
       "tween jump of 'Box': hops: -1 is negative"},
      {"Euler angle not finite", [nan](Tweens& t, SceneObject& o, TweenProbe&) { return t.rotate(o, {0, nan, 0}, 1); },
       "tween rotate of 'Box': to: (0, nan, 0) is not finite"},
      {"dead target", [](Tweens& t, SceneObject&, TweenProbe& p) { return t.move(p.target, Vec3(1), 1); },
       "tween move: 'target' is not set or refers to a destroyed object"},
  };
  for (const Case& c : cases) {
    // A new harness for each case keeps the log to that case's lines, so exactly one error can be
    // demanded.
    test::SceneHarness h({kScene});
    TweenProbe& p = h.component<TweenProbe>("Probe");
    SceneObject& box = h.object("Box");
    // Box is destroyed and a frame run so that p.target refers to a dead object. From here on
    // `box` must not be touched: Ball is passed in its place, and the position check at the end is
    // skipped.
    if (std::string(c.name) == "dead target") {
      h.scene().destroy(box);
      h.frames(1);
    }
    Tweens tw = p.tw();
    Tween t = c.start(tw, c.name == std::string("dead target") ? h.object("Ball") : box, p);
    // Chaining onto a tween that was refused must be accepted and do nothing; the action may not
    // run later either.
    t.onComplete([&p] { p.note("ran"); });
    EXPECT_FALSE(t) << c.name;
    h.frames(70);
    ASSERT_EQ(h.logLines("error").size(), 1u) << c.name;
    // The full line reads, for example, "TweenProbe on Probe: tween moveX of 'Box': duration: -1
    // is negative; the tween is not started".
    EXPECT_EQ(h.logLines("error")[0],
              std::string("TweenProbe on Probe: ") + c.expected + "; the tween is not started")
        << c.name;
    EXPECT_TRUE(journal().empty()) << c.name;
    EXPECT_EQ(h.scene().tweens().runningCount(), 0u) << c.name;
    if (std::string(c.name) != "dead target") {
      EXPECT_EQ(box.position(), Vec3(0.0f)) << c.name;
    }
  }
}

// The second member is valid by itself but must not play: the scale stays 1 instead of reaching 3,
// and the one error is for the first member.
TEST_F(TweenErrors, ASequenceWhoseFirstMemberIsBadDoesNotStart) {
  test::SceneHarness h({kScene});
  TweenProbe& p = h.component<TweenProbe>("Probe");
  SceneObject& box = h.object("Box");
  TweenHandle seq = p.tw().sequence().scale(box, Vec3(2), -1).scale(box, Vec3(3), 0.5f).onComplete([&p] {
    p.note("ran");
  }).handle();
  EXPECT_FALSE(p.tw().running(seq));
  h.frames(60);
  EXPECT_EQ(box.localScale(), Vec3(1));
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(h.logLines("error").size(), 1u);
}

// Calls the loader directly, since the exception itself is what is checked: a bad duration in
// scene data is refused at load, not when the bounce is first asked for.
TEST_F(TweenErrors, SceneDataWithANegativeDurationIsALoadError) {
  Engine engine(EngineOptions{});
  try {
    SceneLoader::load(engine, "s.json",
                      R"({"objects": [{"name": "Sofa", "children": [{"name": "Pillow", "components": [
                          {"type": "Outline", "duration": -0.5}]}]}]})",
                      0);
    ADD_FAILURE() << "loaded";
  } catch (const LoadError& e) {
    ASSERT_EQ(e.messages().size(), 1u);
    EXPECT_EQ(e.messages()[0], "s.json: Sofa/Pillow: Outline.duration: must be at least 0, is -0.5 (line 2)");
  }
}

}  // namespace
}  // namespace ts
