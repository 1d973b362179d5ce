// Boot: StartGame and the saved scene index, the persistent Plivet, and the tracking
// manager's one ready event.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "game/shell/Plivet.h"
#include "game/shell/PublisherKit.h"
#include "tests/game/LevelScene.h"
#include "tests/harness/Harness.h"

namespace ts {

// Test probe: a listener of the ready event that logs "ready <object>", and remembers how
// often the event had been raised when its own scene-start hook ran.
class BootReadyProbe : public SceneScript {
 public:
  // Static, so both probes of a scene add to one total and it outlives the scene and the harness;
  // the TrackingManager fixture zeroes it before each of its tests.
  static inline int calls = 0;
  static inline std::vector<int> callsAtSceneStart;

  void onSceneStart() override { callsAtSceneStart.push_back(calls); }
  // The "ready " prefix is what readyLogs filters on, so the two must change together; the object
  // name tells which listener was reached.
  void Ready() {
    ++calls;
    Log::info("ready " + object().name());
  }
  static void describe(ClassBinder<BootReadyProbe>& d) { d.op("Ready", &BootReadyProbe::Ready); }
};
TAPSTORY_CLASS(BootReadyProbe)

// Test probe: whether the Plivet it names still existed when this probe was created.
class BootPlivetProbe : public SceneScript {
 public:
  // Static so that the answer can be read after the probe's scene is gone. Nothing resets it
  // between tests, so a test that compares it must clear it first.
  static inline std::vector<bool> seenAlive;
  Ref<Plivet> target;

  // Asks during creation rather than at scene start, because the point is whether the Plivet is
  // already gone by the time the next object's script is created.
  void onCreate() override { seenAlive.push_back(target.alive()); }
  static void describe(ClassBinder<BootPlivetProbe>& d) { d.field("target", &BootPlivetProbe::target); }
};
TAPSTORY_CLASS(BootPlivetProbe)

}  // namespace ts

using namespace ts;
using namespace ts::test;

namespace {

// --- StartGame -------------------------------------------------------------------------

struct StartRow {
  const char* name;
  // An empty optional means the key is never written before the boot, which is a different case
  // from a stored 0: the first loads scene 1 silently, the second counts as a repair.
  std::optional<int32_t> scno, lno;
  // Index of the one scene expected after the boot scene, not a number of loads.
  int loads;
  bool repaired;  // a warning, and "ScNo" = 1 written
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StartRow; failures then print the row's name instead of its raw bytes.
void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

class StartGame : public ::testing::TestWithParam<StartRow> {};

// The rows sit on both sides of each limit: 0 is repaired, 5 is loaded as it is, 6 is repaired.
// Each row's name becomes part of the test name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Loading, StartGame,
    ::testing::Values(StartRow{"EmptyStoreLoadsScene1", std::nullopt, std::nullopt, 1, false},
                      StartRow{"StoredIndexIsLoadedWithoutLookingAtTheLevel", 4, 9, 4, false},
                      StartRow{"LastSceneOfTheBuildIsLoaded", 5, std::nullopt, 5, false},
                      StartRow{"StoredZeroLoadsScene1NotTheBootSceneAgain", 0, std::nullopt, 1, true},
                      StartRow{"IndexJustPastTheBuildLoadsScene1", 6, std::nullopt, 1, true},
                      StartRow{"IndexFarPastTheBuildLoadsScene1", 40, std::nullopt, 1, true},
                      StartRow{"NegativeIndexLoadsScene1", -3, std::nullopt, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A build of six scenes; the boot scene holds the Loading. A stored index outside 1..5 can
// only come from a damaged or foreign store: it is replaced by 1, so the levels work on.
TEST_P(StartGame, LoadsTheSavedSceneAndStoresScene1InPlaceOfAnIndexOutsideTheBuild) {
  const StartRow& row = GetParam();
  std::vector<std::string> scenes{R"({"scene": "boot", "objects": [{"name": "Boot", "components": [{"type": "Loading"}]}]})"};
  for (int i = 1; i < 6; ++i) scenes.push_back(level::empty("s" + std::to_string(i)));
  // The boot is held back so that the store can be filled before the Loading component exists.
  SceneHarness h(scenes, {.store = ProgressStore::inMemory(), .boot = false});
  if (row.scno) h.engine().store().setInt("ScNo", *row.scno);
  if (row.lno) h.engine().store().setInt("LNo", *row.lno);
  h.boot();
  // Taken after the seeding and the boot, so the writes checked below are only those that follow
  // the StartGame call.
  size_t mark = h.events().size();

  h.call("Boot#Loading.StartGame");
  h.frames(3);
  // Three frames leave room for an unwanted second load, which would show as a third entry. For a
  // stored 40 the expected list is 0, 1.
  EXPECT_EQ(h.loads(), (std::vector<int>{0, row.loads}));
  EXPECT_EQ(h.logLines("warning").empty(), !row.repaired);
  EXPECT_TRUE(h.logLines("error").empty());
  std::vector<std::string> writes;
  std::vector<TraceEvent> all = h.events();
  for (size_t i = mark; i < all.size(); ++i)
    if (all[i].ev == "store") writes.push_back(all[i].str("key") + "=" + all[i].str("value"));
  // Comparing the whole list also rules out a write to "LNo" or a repeated write of "ScNo".
  EXPECT_EQ(writes, row.repaired ? std::vector<std::string>{"ScNo=1"} : std::vector<std::string>{});
  // Starting from an empty store loads scene 1 but must not create the key.
  EXPECT_EQ(h.engine().store().has("ScNo"), row.scno.has_value());
  if (row.scno) {
    // In the repaired rows the fallback 1 equals the expected value, so it is the has check above
    // that would expose a missing key.
    EXPECT_EQ(h.engine().store().getInt("ScNo", 1), row.repaired ? 1 : *row.scno);
  }
}

// A level started from a repaired index retries and continues from scene 1, not from the
// stray value.
TEST(StartGame, AfterAStrayIndexTheLevelRetriesAndContinuesFromScene1) {
  std::vector<std::string> scenes{R"({"scene": "boot", "objects": [{"name": "Boot", "components": [{"type": "Loading"}]}]})"};
  // Scenes 1 to 3 are all the same level, so the calls to "Level#l3" below find their target
  // whichever of them is loaded.
  for (int i = 1; i < 4; ++i) scenes.push_back(level::scene("l3"));
  SceneHarness h(scenes, {.store = ProgressStore::inMemory(), .boot = false});
  h.engine().store().setInt("ScNo", 9);
  h.engine().store().setInt("LNo", 4);
  h.boot();
  h.call("Boot#Loading.StartGame");
  // The frames let the requested load take place before the next call looks up its object in the
  // new scene.
  h.frames(2);
  h.call("Level#l3.Retry");
  h.frames(2);
  h.call("Level#l3.Continue");
  h.frames(2);
  // The stray 9 becomes 1, Retry loads 1 again, and Continue goes on to 1 + 1 = 2.
  EXPECT_EQ(h.loads(), (std::vector<int>{0, 1, 1, 2}));
  EXPECT_EQ(h.engine().store().getInt("ScNo", 1), 2);
  // Only Continue moves this counter, from 4 to 5; the repair and the retry leave it alone.
  EXPECT_EQ(h.engine().store().getInt("LNo", 1), 5);
}

// --- Plivet ----------------------------------------------------------------------------

TEST(Plivet, ASecondPlivetSetsTheKitUpAgainAndGoesAtOnceWhileTheFirstLivesOn) {
  BootPlivetProbe::seenAlive.clear();
  // The count belongs to the process, not to the harness, so the test compares against its value
  // at the start and does not depend on which tests ran before.
  const int before = PublisherKit::setUpCount();
  SceneHarness h({R"({"scene": "boot", "objects": [{"name": "Services", "components": [{"type": "Plivet"}]}]})",
                  R"({"scene": "again", "objects": [
                      {"name": "Services", "components": [{"type": "Plivet"}]},
                      {"name": "Probe", "components": [{"type": "BootPlivetProbe", "target": "Services#Plivet"}]}]})",
                  level::empty("after")});
  EXPECT_EQ(PublisherKit::setUpCount(), before + 1);
  ASSERT_TRUE(Plivet::Instance.alive());
  Plivet* first = Plivet::Instance.tryGet();
  // The first Plivet's object is looked up in the kept scene, which scene loads do not replace;
  // the pointer is compared again after two loads.
  SceneObject* kept = h.engine().keptScene().find("Services");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->getComponent<Plivet>(), first);

  h.engine().scenes().loadScene(1);
  h.frames(1);
  ASSERT_EQ(h.loads().back(), 1);
  // The second Plivet raises the count by one before it goes, although Instance never changes
  // hands.
  EXPECT_EQ(PublisherKit::setUpCount(), before + 2);
  EXPECT_EQ(BootPlivetProbe::seenAlive, std::vector<bool>{false});  // gone before the next script's creation
  // Looked up in the ordinary scene: the duplicate's object is not moved to the kept one.
  SceneObject* second = h.engine().scene().find("Services");
  ASSERT_NE(second, nullptr);  // the object stays, without its Plivet
  EXPECT_EQ(second->component("Plivet"), nullptr);
  EXPECT_EQ(Plivet::Instance.tryGet(), first);

  h.engine().scenes().loadScene(2);
  h.frames(2);
  EXPECT_EQ(h.loads(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Plivet::Instance.tryGet(), first);
  EXPECT_EQ(h.engine().keptScene().find("Services"), kept);
  // Still 2 above the start: the first Plivet does not set the kit up again when a scene is merely
  // loaded around it.
  EXPECT_EQ(PublisherKit::setUpCount(), before + 2);
}

// --- AppTrackingTransparencyManager ---------------------------------------------------

class TrackingManager : public ::testing::Test {
 protected:
  // The probe's statics would otherwise carry the calls of one test into the next, and the zeros
  // expected at scene start would fail.
  void SetUp() override {
    BootReadyProbe::calls = 0;
    BootReadyProbe::callsAtSceneStart.clear();
  }
  // Adds the frame number to each matching line, as in "ready B in frame 1", so one comparison
  // checks the listener, the order and the timing. The rfind with position 0 is a plain prefix
  // test.
  static std::vector<std::string> readyLogs(const SceneHarness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.events("log"))
      if (e.str("msg").rfind("ready ", 0) == 0) out.push_back(e.str("msg") + " in frame " + std::to_string(e.f));
    return out;
  }
};

// The listeners are given as B then A while the objects stand as A then B, so the expected order
// can only come from the listener list.
TEST_F(TrackingManager, RaisesItsEventOnceInTheFirstFrameAfterTheSceneStartInListenerOrder) {
  SceneHarness h({R"({"scene": "boot", "objects": [
      {"name": "Tracking", "components": [{"type": "AppTrackingTransparencyManager",
                                           "onGameReadyToInit": ["B#BootReadyProbe.Ready", "A#BootReadyProbe.Ready"]}]},
      {"name": "A", "components": [{"type": "BootReadyProbe"}]},
      {"name": "B", "components": [{"type": "BootReadyProbe"}]}]})"});
  // Far more frames than the event needs, so that a repeated raise would appear as extra lines.
  h.frames(30);
  EXPECT_EQ(readyLogs(h), (std::vector<std::string>{"ready B in frame 1", "ready A in frame 1"}));
  // The probes start after the manager in the same pass: the event had not been raised yet.
  EXPECT_EQ(BootReadyProbe::callsAtSceneStart, (std::vector<int>{0, 0}));
}

TEST_F(TrackingManager, ADuplicateInTheSameSceneRaisesNothingAndAReloadedSceneRaisesAgain) {
  const char* scene = R"({"scene": "boot", "objects": [
      {"name": "Tracking", "components": [{"type": "AppTrackingTransparencyManager", "onGameReadyToInit": ["A#BootReadyProbe.Ready"]}]},
      {"name": "Tracking2", "components": [{"type": "AppTrackingTransparencyManager", "onGameReadyToInit": ["B#BootReadyProbe.Ready"]}]},
      {"name": "A", "components": [{"type": "BootReadyProbe"}]},
      {"name": "B", "components": [{"type": "BootReadyProbe"}]}]})";
  SceneHarness h({scene, scene});
  h.frames(5);
  EXPECT_EQ(readyLogs(h), (std::vector<std::string>{"ready A in frame 1"}));
  // The duplicate loses its component but its object stays. Its listener was B, so the absence of
  // "ready B" above shows that it raised nothing.
  EXPECT_EQ(h.object("Tracking2").component("AppTrackingTransparencyManager"), nullptr);

  h.engine().scenes().loadScene(1);
  h.frames(5);
  // Five frames have passed when the load is requested; the new scene comes in with frame 6 and
  // its event follows one frame later, in 7.
  EXPECT_EQ(readyLogs(h), (std::vector<std::string>{"ready A in frame 1", "ready A in frame 7"}));
}

// Deriving from the fixture keeps its reset and readyLogs, while WithParamInterface adds the
// parameter.
class TrackingWithoutListeners : public TrackingManager, public ::testing::WithParamInterface<const char*> {};

// The parameter is a piece of JSON set in directly after the component's type, hence its leading
// comma. The name generator tests the first character, so the empty string is named FieldAbsent.
INSTANTIATE_TEST_SUITE_P(TrackingManager, TrackingWithoutListeners,
                         ::testing::Values("", R"(, "onGameReadyToInit": [])"),
                         [](const auto& info) { return std::string(*info.param ? "EmptyList" : "FieldAbsent"); });

TEST_P(TrackingWithoutListeners, RaisesNothingAndReportsNothing) {
  SceneHarness h({std::string(R"({"scene": "boot", "objects": [
      {"name": "Tracking", "components": [{"type": "AppTrackingTransparencyManager")") + GetParam() + R"(}]},
      {"name": "A", "components": [{"type": "BootReadyProbe"}]}]})"});
  h.frames(5);
  EXPECT_TRUE(readyLogs(h).empty());
  EXPECT_TRUE(h.logLines("warning").empty());
  EXPECT_TRUE(h.logLines("error").empty());
}

}  // namespace
