// The phone's own chat steps: its operations and their sequences at two frame rates, the
// fill bar's per-frame writes, the image move, and the hardware-key shortcuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "game/phone/MobileHandler.h"
#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;
using level::Expect;

namespace {

const char* kPhone = "Canvas/Phone#MobileHandler";

// Presses the given keys in the input phase of the next frame only.
class KeyPresses : public InputSource {
 public:
  std::vector<Key> next;
  void apply(Engine& engine) override {
    for (Key k : next) engine.input().pressKey(k);
    next.clear();
  }
};

// A chat level whose controller has no opening step (l3), with the pictures, reply groups
// and prompts hidden and some text typed. A case first shows or hides what its steps
// change (its "before" list), so that every step of the table is seen in the trace.
struct Phone {
  SceneHarness h{{level::scene("l3")}};
  KeyPresses keys;

  explicit Phone(double dt = 1.0 / 60) {
    h.engine().setInputSource(&keys);
    h.frames(1, dt);
    for (const char* p : {"img", "v2", "V3", "Buttons1", "Buttons2", "Buttons3", "Buttons4", "one", "two", "three"})
      h.object(std::string("Canvas/Phone/") + p).setActive(false);
    text().setText("hi");
  }
  ~Phone() { h.engine().setInputSource(nullptr); }

  MobileHandler& phone() { return h.component<MobileHandler>("Canvas/Phone"); }
  ScreenText& text() { return h.component<ScreenText>("Canvas/Phone/TextHolder"); }
  ScreenImage& fill() { return h.component<ScreenImage>("Canvas/Phone/Fill"); }
  void press(std::vector<Key> k, double dt = 1.0 / 60) {
    keys.next = std::move(k);
    h.frames(1, dt);
  }
};

struct StepCase {
  std::string name;
  std::string call;                 // an operation of the phone, or empty
  std::vector<Key> keys;            // else keys pressed together in one frame
  std::vector<std::string> before;  // members of Canvas/Phone shown first
  std::vector<Expect> timeline;
};

const std::vector<StepCase>& stepCases() {
  static const std::vector<StepCase> cases = {
      {"Chat1", "Chat1", {}, {"Buttons1"},
       {{"show Canvas/Phone/chatbox2", 0}, {"hide Canvas/Phone/Buttons1", 0}}},
      {"Chat2", "Chat2", {}, {"Buttons2"},
       {{"show Canvas/Phone/chatbox4", 0},
        {"hide Canvas/Phone/Buttons2", 0},
        {"play Canvas/Phone/Fill End", 0},
        {"play Girl GetUp", 3},
        {"show Canvas/Phone/Buttons4", 4.5}}},
      {"text1", "text1", {}, {"one"},
       {{"show Canvas/Phone/chatbox3", 0},
        {"text Canvas/Phone/TextHolder ", 0},
        {"hide Canvas/Phone/one", 0},
        {"play Canvas/Phone/Fill BarClip1", 0},
        {"show Canvas/Phone/vintu", 2},
        {"show Canvas/Phone/v2", 2},
        {"show Canvas/Phone/two", 3.2},
        {"show Canvas/Phone/V3", 4.2},
        {"hide Canvas/Phone/v2", 4.2},
        {"play Canvas/Phone/Fill BarClip2", 4.2},
        {"show Canvas/Phone/img", 5},
        {"hide Canvas/Phone/V3", 5}}},
      {"text2", "text2", {}, {"three"},
       {{"show Canvas/Phone/chatbox5", 0}, {"text Canvas/Phone/TextHolder ", 0}, {"hide Canvas/Phone/three", 0}}},
      {"HIDE", "HIDE", {}, {"two", "img"},
       {{"hide Canvas/Phone/two", 0},
        {"play Canvas/Phone/Screen TabChange", 0},
        {"play Canvas/Phone/Fill BarClip3", 0},
        {"hide Canvas/Phone/img", 0}}},
      {"OnHideMid", "OnHideMid", {}, {"Buttons3", "img", "v2"},
       {{"hide Canvas/Phone/Buttons3", 0},
        {"play Canvas/Phone/Screen TabChange", 0},
        {"play Canvas/Phone/Fill Mid", 0},
        {"hide Canvas/Phone/img", 0},
        {"hide Canvas/Phone/v2", 0},
        {"play Girl GetDown", 3}}},
      {"OnHideMid2", "OnHideMid2", {}, {"Buttons4", "img", "v2"},
       {{"sprite Canvas/Phone/Recent changed", 0},
        {"hide Canvas/Phone/Buttons4", 0},
        {"play Canvas/Phone/Screen TabChange", 0},
        {"play Canvas/Phone/Fill BarClip3", 0},
        {"hide Canvas/Phone/img", 0},
        {"hide Canvas/Phone/v2", 0},
        {"play Girl GetDown", 1.5}}},
      {"On1Button", "On1Button", {}, {}, {{"show Canvas/Phone/Buttons1", 1.5}}},
      {"DLEY", "DLEY", {}, {}, {{"show Canvas/Phone/three", 1}}},
      {"dly", "dly", {}, {}, {{"show Canvas/Phone/one", 1.2}}},
      // Keys act in the order they are tested, whatever order they went down in: V before
      // C, 2 before E.
      {"KeysVC", "", {Key::C, Key::V}, {"v2"},
       {{"show Canvas/Phone/img", 0}, {"hide Canvas/Phone/v2", 0}, {"show Canvas/Phone/v2", 0}}},
      {"KeysWF4", "", {Key::Alpha4, Key::F, Key::W}, {},
       {{"show Canvas/Phone/Buttons2", 0},
        {"play Canvas/Phone/Screen TabChange2", 0},
        {"show Canvas/Phone/chatbox5", 0}}},
      {"Keys2E", "", {Key::E, Key::Alpha2}, {},
       {{"show Canvas/Phone/chatbox3", 0},
        {"text Canvas/Phone/TextHolder ", 0},
        {"play Canvas/Phone/Fill BarClip1", 0},
        {"text Canvas/Phone/TextHolder  ", 0}}},
      {"Key3", "", {Key::Alpha3}, {},
       {{"show Canvas/Phone/vintu", 0},
        {"text Canvas/Phone/TextHolder ", 0},
        {"play Girl GetUp", 1.5},
        {"show Canvas/Phone/Buttons3", 1.5}}},
      {"KeyS", "", {Key::S}, {"two", "img"},
       {{"play Canvas/Phone/Screen TabChange", 0},
        {"play Canvas/Phone/Fill BarClip3", 0},
        {"hide Canvas/Phone/img", 0}}},
  };
  return cases;
}

class PhoneStep : public ::testing::TestWithParam<std::tuple<size_t, double>> {};

INSTANTIATE_TEST_SUITE_P(
    Steps, PhoneStep, ::testing::Combine(::testing::Range<size_t>(0, stepCases().size()),
                                         ::testing::Values(1.0 / 60, 1.0 / 30)),
    [](const auto& info) {
      return stepCases()[std::get<0>(info.param)].name + "_at" +
             std::to_string(static_cast<int>(std::lround(1.0 / std::get<1>(info.param)))) + "fps";
    });

// Every change lands within one frame of its time and nothing else visible changes.
TEST_P(PhoneStep, ChangesWhatItsTableSaysWhenItSaysIt) {
  const StepCase& c = stepCases()[std::get<0>(GetParam())];
  const double dt = std::get<1>(GetParam());
  Phone p(dt);
  for (const std::string& member : c.before) p.h.object("Canvas/Phone/" + member).setActive(true);
  size_t mark = p.h.events().size();
  double t0 = p.h.engine().sceneTime();
  if (!c.call.empty()) {
    p.h.call(std::string(kPhone) + "." + c.call);
  } else {
    t0 += dt;  // the keys act in the next frame
    p.press(c.keys, dt);
  }
  p.h.runFor(6.0, dt);
  level::expectTimeline(p.h, mark, t0, c.timeline, dt);
}

TEST(PhoneKeys, KeyOneFlipsTheCaseAndTwiceRestoresIt) {
  Phone p;
  EXPECT_FALSE(p.phone().isUpperCase);
  p.press({Key::Alpha1});
  EXPECT_TRUE(p.phone().isUpperCase);
  p.press({Key::Alpha1});
  EXPECT_FALSE(p.phone().isUpperCase);
  p.h.call(std::string(kPhone) + ".ToggleCase");  // the on-screen case key
  EXPECT_TRUE(p.phone().isUpperCase);
}

TEST(PhoneKeys, KeyEAppendsASpaceToWhatIsTyped) {
  Phone p;
  p.press({Key::E});
  p.press({Key::E});
  EXPECT_EQ(p.text().text(), "hi  ");
}

// With the time scale at 0 the waits stand still and the bar keeps its amount, while the
// shortcuts still act.
TEST(PhoneKeys, TimeScaleZeroFreezesTheSequencesButNotTheKeys) {
  Phone p;
  p.fill().setFillAmount(0.8f);
  p.h.engine().setTimeScale(0);
  p.h.frames(1);
  p.h.call(std::string(kPhone) + ".text1");
  p.h.call(std::string(kPhone) + ".HIDE");
  p.h.runFor(6.0);
  EXPECT_FALSE(p.h.object("Canvas/Phone/vintu").activeSelf());
  EXPECT_FLOAT_EQ(p.fill().fillAmount(), 0.8f);
  p.press({Key::C, Key::Alpha1});
  EXPECT_TRUE(p.h.object("Canvas/Phone/v2").activeSelf());
  EXPECT_TRUE(p.phone().isUpperCase);
}

// The fill bar: each frame writes a0 + k (target - a0), k = t / tt, then t grows by that
// frame's scaled step; no final write.
class FillBar : public ::testing::Test {
 protected:
  // The writes the bar must see from a0 over `steps` (the call's frame step first).
  static std::vector<float> expected(float a0, const std::vector<float>& steps, float tt = 3) {
    std::vector<float> out;
    float t = 0;
    for (float dt : steps) {
      if (!(t < tt)) break;
      out.push_back(a0 + std::clamp(t / tt, 0.0f, 1.0f) * (0.0f - a0));
      t += dt;
    }
    return out;
  }
  static std::vector<float> writes(const SceneHarness& h, size_t mark) {
    std::vector<float> out;
    std::vector<TraceEvent> all = h.events();
    for (size_t i = mark; i < all.size(); ++i)
      if (all[i].ev == "fill") out.push_back(static_cast<float>(all[i].num("amount")));
    return out;
  }
  static void expectWrites(const std::vector<float>& seen, const std::vector<float>& want) {
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(seen[i], want[i], 1e-6) << "write " << i;
  }
};

TEST_F(FillBar, HideEmptiesTheBarOverThreeSecondsWithTheFramesOwnSteps) {
  Phone p;
  p.fill().setFillAmount(1);
  // Uneven frames: the amounts follow each frame's own step.
  std::vector<double> frames;
  for (int i = 0; i < 150; ++i) frames.push_back(i % 3 == 0 ? 1.0 / 30 : 1.0 / 60);
  std::vector<float> steps = {static_cast<float>(1.0 / 60)};  // the step of the frame before the call
  for (double dt : frames) steps.push_back(static_cast<float>(dt));
  size_t mark = p.h.events().size();
  p.h.call(std::string(kPhone) + ".HIDE");
  for (double dt : frames) p.h.frames(1, dt);
  std::vector<float> want = expected(1, steps);
  expectWrites(writes(p.h, mark), want);
  EXPECT_EQ(p.fill().fillAmount(), want.back());  // short of 0: no final write
  EXPECT_GT(p.fill().fillAmount(), 0.0f);
}

TEST_F(FillBar, ASecondHideStartsAFreshEmptyingFromWhereTheBarStands) {
  Phone p;
  p.fill().setFillAmount(1);
  p.h.call(std::string(kPhone) + ".HIDE");
  p.h.frames(60);  // 1 s
  float at = p.fill().fillAmount();
  EXPECT_NEAR(at, 2.0f / 3, 0.02);
  size_t mark = p.h.events().size();
  p.h.call(std::string(kPhone) + ".HIDE");
  p.h.frames(240);
  expectWrites(writes(p.h, mark), expected(at, std::vector<float>(241, static_cast<float>(1.0 / 60))));
}

TEST_F(FillBar, HideWithAnEmptyBarWritesZeroForThreeSeconds) {
  Phone p;
  p.fill().setFillAmount(0);
  size_t mark = p.h.events().size();
  p.h.call(std::string(kPhone) + ".HIDE");
  p.h.runFor(5.0);
  std::vector<float> seen = writes(p.h, mark);
  EXPECT_NEAR(seen.size(), 180, 1);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](float a) { return a == 0; }));
}

TEST_F(FillBar, KeySRestartsTheSameTrackedSequence) {
  Phone p;
  p.fill().setFillAmount(1);
  p.press({Key::S});
  p.h.frames(30);
  p.press({Key::S});
  size_t mark = p.h.events().size();
  p.h.frames(1);
  EXPECT_EQ(writes(p.h, mark).size(), 1u);  // the first emptying has stopped
}

TEST_F(FillBar, ANonPositiveDurationWritesNothing) {
  Phone p;
  size_t mark = p.h.events().size();
  MobileHandler& phone = p.phone();
  p.h.engine().scheduler().start(phone.FillerCo(0, 0), &p.h.scene(), &phone);
  p.h.engine().scheduler().start(phone.FillerCo(0, -1), &p.h.scene(), &phone);
  p.h.frames(3);
  EXPECT_TRUE(writes(p.h, mark).empty());
}

// EmoCo re-reads where the image is each frame: each frame covers the fraction t / tt of
// what remains, and a moving target is followed.
TEST(PhoneImageMove, EachFrameCoversTheGrowingFractionOfWhatRemains) {
  Phone p;
  MobileHandler& phone = p.phone();
  ScreenRect& imo = p.h.component<ScreenRect>("Canvas/Phone/Emoji");
  ScreenRect& target = p.h.component<ScreenRect>("Canvas/Phone/P2");
  imo.position = {0, 0, 0};
  target.position = {100, 50, 0};
  const float dt = static_cast<float>(1.0 / 60);
  p.h.engine().scheduler().start(phone.EmoCo(target, 0.5f), &p.h.scene(), &phone);
  Vec3 want{0.0f};
  float t = 0;
  for (int frame = 0; t < 0.5f; ++frame) {
    Vec3 q = target.position;
    want = want + std::clamp(t / 0.5f, 0.0f, 1.0f) * (q - want);
    t += dt;
    EXPECT_EQ(imo.position, want) << "frame " << frame;
    if (frame == 10) target.position = {200, 50, 0};  // followed from the next frame on
    p.h.frames(1);
  }
  EXPECT_NEAR(imo.position.x, 200, 1);
}

}  // namespace
