// Lifetimes: scene loads (what ends with a scene, what is kept, when a
// load happens), Refs left from an unloaded scene, removal of components at once and at the
// end of the frame, and the scene lookups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

struct Entry {
  std::string what;
  long long frame;    // 0: during boot
  std::string scene;  // the current scene's name when it was noted
};

std::vector<Entry>& journal() {
  static std::vector<Entry> entries;
  return entries;
}

void note(Engine& e, std::string what) {
  journal().push_back({std::move(what), e.frameNumber(), e.scene().name()});
}

std::vector<std::string> noted(long long frame) {
  std::vector<std::string> out;
  for (const Entry& e : journal())
    if (e.frame == frame) out.push_back(e.what);
  return out;
}

int count(const std::string& what) {
  int n = 0;
  for (const Entry& e : journal()) n += e.what == what;
  return n;
}

// A class-wide single-instance slot, as the game's `Instance` fields are.
class LifetimeKeeper : public SceneScript {
 public:
  static inline Ref<LifetimeKeeper> Instance;
  int32_t lives = 3;

  void onCreate() override { Instance = this; }
  static void describe(ClassBinder<LifetimeKeeper>& d) { d.field("lives", &LifetimeKeeper::lives).optional(); }
};
TAPSTORY_CLASS(LifetimeKeeper)

// Notes "<label> create / scene-start / frame / resumed". Optionally: keeps its object across
// loads (in its creation hook, or in its frame hook of frame `keepAtFrame`), waits `waitSeconds` from its scene start and notes "resumed",
// requests a load of `loadIndex` in its frame hook of frame `loadAtFrame`.
class LifetimeProbe : public SceneScript {
 public:
  std::string label;
  bool keep = false;
  float waitSeconds = 0.0f;
  int32_t loadAtFrame = -1;
  int32_t loadIndex = 0;
  int32_t keepAtFrame = -1;

  void onCreate() override {
    note(engine(), label + " create");
    if (keep) engine().keepAcrossLoads(object());
  }
  void onSceneStart() override {
    note(engine(), label + " scene-start");
    if (waitSeconds > 0.0f) start(WaitThenNote());
  }
  void onFrame() override {
    note(engine(), label + " frame");
    if (engine().frameNumber() == keepAtFrame) engine().keepAcrossLoads(object());
    if (engine().frameNumber() == loadAtFrame) {
      engine().scenes().loadScene(loadIndex);
      note(engine(), label + " requested a load");
    }
  }
  static void describe(ClassBinder<LifetimeProbe>& d) {
    d.field("label", &LifetimeProbe::label)
        .field("keep", &LifetimeProbe::keep).optional()
        .field("waitSeconds", &LifetimeProbe::waitSeconds).optional()
        .field("loadAtFrame", &LifetimeProbe::loadAtFrame).optional()
        .field("loadIndex", &LifetimeProbe::loadIndex).optional()
        .field("keepAtFrame", &LifetimeProbe::keepAtFrame).optional();
  }

 private:
  TimedSequence WaitThenNote() {
    co_await wait(waitSeconds);
    note(engine(), label + " resumed");
  }
};
TAPSTORY_CLASS(LifetimeProbe)

class RemovalVictim : public SceneScript {
 public:
  std::string label;
  int32_t value = 0;

  void onSceneStart() override { note(engine(), label + " scene-start"); }
  void onFrame() override { note(engine(), label + " frame"); }
  static void describe(ClassBinder<RemovalVictim>& d) {
    d.field("label", &RemovalVictim::label).field("value", &RemovalVictim::value);
  }
};
TAPSTORY_CLASS(RemovalVictim)

// In frame `atFrame`: removes `now` at once and marks `later` for removal at the end of the
// frame, noting what it sees on the lines right after.
class RemovalRemover : public SceneScript {
 public:
  Ref<RemovalVictim> now;
  Ref<RemovalVictim> later;
  int32_t atFrame = 1;

  void onFrame() override {
    if (engine().frameNumber() != atFrame) return;
    RemovalVictim& n = *now;
    SceneObject& nowObject = n.object();
    nowObject.removeComponentNow(n);
    note(engine(), now.alive() ? "now alive" : "now dead");
    try {
      note(engine(), "now reads " + std::to_string(now->value));
    } catch (const MissingReference&) {
      note(engine(), "now throws MissingReference");
    }
    note(engine(), nowObject.getComponent<RemovalVictim>() ? "now found" : "now not found");

    RemovalVictim& l = *later;
    l.object().removeComponentAtEndOfFrame(l);
    note(engine(), later.alive() ? "later alive" : "later dead");
  }
  static void describe(ClassBinder<RemovalRemover>& d) {
    d.field("now", &RemovalRemover::now)
        .field("later", &RemovalRemover::later)
        .field("atFrame", &RemovalRemover::atFrame);
  }
};
TAPSTORY_CLASS(RemovalRemover)

// Reads `watched` through its Ref in every frame hook and in a timed step every frame.
class RemovalReader : public SceneScript {
 public:
  Ref<RemovalVictim> watched;

  void onSceneStart() override { start(ReadEveryFrame()); }
  void onFrame() override { note(engine(), "frame hook " + read()); }
  static void describe(ClassBinder<RemovalReader>& d) { d.field("watched", &RemovalReader::watched); }

 private:
  std::string read() const {
    return watched.alive() ? "reads " + std::to_string(watched->value) : "sees it dead";
  }
  TimedSequence ReadEveryFrame() {
    for (;;) {
      co_await nextFrame();
      note(engine(), "timed step " + read());
    }
  }
};
TAPSTORY_CLASS(RemovalReader)

// Removes itself at once in its own creation hook, then goes on running that hook.
class SelfRemover : public SceneScript {
 public:
  void onCreate() override {
    note(engine(), "self create");
    object().removeComponentNow(*this);
    note(engine(), removed() ? "self removed" : "self still there");
    note(engine(), object().getComponent<SelfRemover>() ? "self found" : "self not found");
  }
  void onSceneStart() override { note(engine(), "self scene-start"); }
  void onFrame() override { note(engine(), "self frame"); }
  static void describe(ClassBinder<SelfRemover>&) {}
};
TAPSTORY_CLASS(SelfRemover)

class LookupProbe : public SceneScript {
 public:
  int32_t id = 0;
  static void describe(ClassBinder<LookupProbe>& d) { d.field("id", &LookupProbe::id); }
};
TAPSTORY_CLASS(LookupProbe)

std::string fixture(const std::string& name) { return readTextFile(test::fixturePath(name)); }

class SceneLifetime : public ::testing::Test {
 protected:
  void SetUp() override {
    journal().clear();
    LifetimeKeeper::Instance.reset();
  }
  void TearDown() override {
    journal().clear();
    LifetimeKeeper::Instance.reset();
  }
};

TEST_F(SceneLifetime, BootMakesSceneZeroCurrentAndFramesRun) {
  test::SceneHarness h({fixture("scene-b.json"), fixture("scene-a.json")});
  EXPECT_EQ(h.loads(), std::vector<int>{0});
  EXPECT_EQ(h.scene().name(), "scene-b");
  EXPECT_EQ(h.engine().scenes().currentIndex(), 0);
  h.frames(3);
  EXPECT_EQ(count("B frame"), 3);
}

TEST_F(SceneLifetime, InstanceSlotFromAnUnloadedSceneIsDead) {
  test::SceneHarness h({fixture("scene-a.json"), fixture("scene-b.json")});
  h.frames(2);
  ASSERT_TRUE(LifetimeKeeper::Instance.alive());
  EXPECT_EQ(LifetimeKeeper::Instance->lives, 3);

  h.engine().scenes().loadScene(1);
  h.frames(1);
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_FALSE(LifetimeKeeper::Instance.alive());
  EXPECT_FALSE(static_cast<bool>(LifetimeKeeper::Instance));
  EXPECT_EQ(LifetimeKeeper::Instance.tryGet(), nullptr);
  EXPECT_THROW((void)LifetimeKeeper::Instance->lives, MissingReference);
}

// The shared generator does not outlive a scene: a scene draws the same numbers whether it
// is the first of the run or comes after others that drew, and with another seed others.
TEST_F(SceneLifetime, EachSceneDrawsTheSameRandomNumbersWhateverCameBefore) {
  auto draws = [](test::SceneHarness& h) {
    std::vector<float> out;
    for (int i = 0; i < 8; ++i) out.push_back(h.engine().random().value());
    return out;
  };
  test::SceneHarness fresh({fixture("scene-b.json")});
  fresh.frames(1);
  const std::vector<float> first = draws(fresh);

  test::SceneHarness h({fixture("scene-a.json"), fixture("scene-b.json")});
  h.frames(1);
  (void)draws(h);  // scene 0 uses the generator
  h.engine().scenes().loadScene(1);
  h.frames(1);
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_EQ(draws(h), first);

  test::SceneHarness other({fixture("scene-b.json")}, {.seed = 2});
  other.frames(1);
  EXPECT_NE(draws(other), first);
}

TEST_F(SceneLifetime, LoadingAnIndexOutsideTheListLogsAnErrorAndKeepsTheCurrentScene) {
  test::SceneHarness h({fixture("scene-b.json")});
  h.frames(1);
  for (int index : {1, 7, -1}) {
    SCOPED_TRACE(index);
    size_t before = h.logLines("error").size();
    h.engine().scenes().loadScene(index);
    std::vector<std::string> errors = h.logLines("error");
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_NE(errors.back().find(std::to_string(index)), std::string::npos) << errors.back();
    EXPECT_FALSE(h.engine().scenes().loadPending());
    h.frames(1);
  }
  EXPECT_EQ(h.loads(), std::vector<int>{0});
  EXPECT_EQ(h.scene().name(), "scene-b");
  EXPECT_EQ(count("B frame"), 4);
  EXPECT_EQ(count("B create"), 1);
}

TEST_F(SceneLifetime, AScenesSequencesEndWithIt) {
  test::SceneHarness h({fixture("scene-a.json"), fixture("scene-b.json")});
  h.runFor(0.5);
  EXPECT_GT(h.engine().scheduler().waitingCount(), 0u);
  h.engine().scenes().loadScene(1);
  h.runFor(2.0);
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_EQ(count("A.Waiter resumed"), 0);
  EXPECT_EQ(h.engine().scheduler().waitingCount(), 0u);
  EXPECT_TRUE(h.logLines("error").empty());
}

TEST_F(SceneLifetime, ALoadRequestedDuringAFrameHappensAtItsEnd) {
  test::SceneHarness h({fixture("load-mid-frame.json"), fixture("scene-b.json")});
  h.frames(4);  // dt 1/60: A.Later's wait of 0.04 s is due in frame 3

  EXPECT_EQ(noted(3), (std::vector<std::string>{
                          "A.Loader frame", "A.Loader requested a load",  // 5. frame hooks go on
                          "A.Later frame",
                          "A.Later resumed",  // 6. the old scene's timed steps still run
                          "B create"}));      // 9. the load, at the end of the frame
  for (const Entry& e : journal()) {
    if (e.frame == 3 && e.what != "B create") {
      EXPECT_EQ(e.scene, "load-mid-frame") << e.what;
    }
  }
  EXPECT_EQ(noted(4), (std::vector<std::string>{"B scene-start", "B frame"}));

  std::vector<test::TraceEvent> loads = h.events("load");
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[1].f, 3);
  EXPECT_EQ(loads[1].num("scene"), 1);
  EXPECT_EQ(loads[1].str("name"), "scene-b");
}

TEST_F(SceneLifetime, AnObjectKeptAcrossLoadsSurvivesAndKeepsGettingFrameHooks) {
  test::SceneHarness h({fixture("keep-across-loads.json"), fixture("scene-b.json")});
  h.frames(10);
  Ref<SceneObject> music = &h.object("Music");
  Ref<SceneObject> local = &h.object("Local");
  ASSERT_EQ(h.scene().find("Music"), nullptr);  // moved out of the scene into the kept ones
  ASSERT_NE(h.engine().keptScene().find("Music"), nullptr);

  h.engine().scenes().loadScene(1);
  h.frames(1);  // frame 11 ends with the load
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(music.alive());
  EXPECT_FALSE(local.alive());
  EXPECT_EQ(&h.object("Music"), music.tryGet());

  h.runFor(1.0);
  int musicFrames = 0;
  for (const Entry& e : journal())
    if (e.what == "Music frame" && e.scene == "scene-b") ++musicFrames;
  EXPECT_EQ(musicFrames, 60);
  // Created and started once; its sequence (started while kept) lives on after the load.
  EXPECT_EQ(count("Music create"), 1);
  EXPECT_EQ(count("Music scene-start"), 1);
  EXPECT_EQ(count("Music resumed"), 1);
  EXPECT_EQ(count("Local frame"), 11);
}

// A script's sequences end when it goes, however it goes: their steps would otherwise run
// on a freed component.
TEST_F(SceneLifetime, SequencesOfADestroyedOrRemovedScriptEndWithIt) {
  test::SceneHarness h({R"({"scene": "waiters", "objects": [
      {"name": "Destroyed", "components": [{"type": "LifetimeProbe", "label": "Destroyed", "waitSeconds": 0.5}]},
      {"name": "Later", "components": [{"type": "LifetimeProbe", "label": "Later", "waitSeconds": 0.5}]},
      {"name": "Now", "components": [{"type": "LifetimeProbe", "label": "Now", "waitSeconds": 0.5}]},
      {"name": "Stays", "components": [{"type": "LifetimeProbe", "label": "Stays", "waitSeconds": 0.5}]}]})"});
  h.frames(2);
  h.scene().destroy(h.object("Destroyed"));
  h.object("Later").removeComponentAtEndOfFrame(h.component<LifetimeProbe>("Later"));
  h.object("Now").removeComponentNow(h.component<LifetimeProbe>("Now"));
  h.runFor(1.0);
  EXPECT_EQ(count("Stays resumed"), 1);
  EXPECT_EQ(count("Destroyed resumed") + count("Later resumed") + count("Now resumed"), 0);
  EXPECT_EQ(h.engine().scheduler().waitingCount(), 0u);
}

TEST_F(SceneLifetime, ASequenceStartedBeforeItsObjectIsKeptGoesOnAfterTheLoad) {
  test::SceneHarness h({R"({"scene": "first", "objects": [
      {"name": "Timer", "components": [{"type": "LifetimeProbe", "label": "Timer", "waitSeconds": 1.0}]}]})",
                        fixture("scene-b.json")});
  h.frames(5);
  h.engine().keepAcrossLoads(h.object("Timer"));
  h.engine().scenes().loadScene(1);
  h.runFor(1.5);
  ASSERT_EQ(h.loads(), (std::vector<int>{0, 1}));
  EXPECT_EQ(count("Timer resumed"), 1);
}

TEST_F(SceneLifetime, KeepingAnObjectFromAFrameHookSkipsNoOtherScriptsHook) {
  test::SceneHarness h({R"({"scene": "keep-late", "objects": [
      {"name": "A", "components": [{"type": "LifetimeProbe", "label": "A", "keepAtFrame": 2}]},
      {"name": "B", "components": [{"type": "LifetimeProbe", "label": "B"}]},
      {"name": "C", "components": [{"type": "LifetimeProbe", "label": "C"}]}]})"});
  h.frames(3);
  EXPECT_EQ(noted(2), (std::vector<std::string>{"A frame", "B frame", "C frame"}));
  EXPECT_EQ(noted(3), (std::vector<std::string>{"A frame", "B frame", "C frame"}));
  EXPECT_NE(h.engine().keptScene().find("A"), nullptr);
}

TEST_F(SceneLifetime, ComponentRemovedAtOnceIsGoneOnTheNextLine) {
  test::SceneHarness h({fixture("removal.json")});
  h.frames(3);
  const std::vector<std::string> frame2 = {
      "now dead", "now throws MissingReference", "now not found",  // removed at once
      "later alive",                                               // marked for the end of the frame
      "frame hook reads 7", "beside self frame", "timed step reads 7"};
  EXPECT_EQ(noted(2), frame2);
  EXPECT_EQ(count("now frame"), 1);  // frame 1 only
  EXPECT_EQ(h.object("Now").getComponent<RemovalVictim>(), nullptr);
  EXPECT_TRUE(h.logLines("error").empty());
}

TEST_F(SceneLifetime, ComponentRemovedAtTheEndOfTheFrameStopsItsHooksAtOnceAndIsReadableUntilThen) {
  test::SceneHarness h({fixture("removal.json")});
  h.frames(3);
  // Frame 1: all run. Frame 2: "later" gets no frame hook once marked, but the reader's frame
  // hook and timed step still read it. Frame 3: it is gone.
  EXPECT_EQ(count("later frame"), 1);
  EXPECT_EQ(noted(3), (std::vector<std::string>{"frame hook sees it dead", "beside self frame",
                                                "timed step sees it dead"}));
  EXPECT_EQ(h.object("Later").getComponent<RemovalVictim>(), nullptr);
  EXPECT_TRUE(h.object("Later").components().empty());
}

TEST_F(SceneLifetime, ScriptMayRemoveItselfAtOnceInItsOwnCreationHook) {
  test::SceneHarness h({fixture("removal.json")});
  h.frames(3);
  std::vector<std::string> boot = noted(0);
  const std::vector<std::string> selfBoot = {"self create", "self removed", "self not found"};
  ASSERT_EQ(boot, selfBoot);
  EXPECT_EQ(count("self scene-start"), 0);
  EXPECT_EQ(count("self frame"), 0);
  EXPECT_EQ(h.object("Self").getComponent<SelfRemover>(), nullptr);
  // The component beside it is untouched.
  EXPECT_EQ(count("beside self scene-start"), 1);
  EXPECT_EQ(count("beside self frame"), 3);
}

std::vector<std::string> paths(const std::vector<SceneObject*>& objects) {
  std::vector<std::string> out;
  for (const SceneObject* o : objects) out.push_back(o->path());
  return out;
}

TEST_F(SceneLifetime, FindWithTagReturnsActiveObjectsInSceneOrderDepthFirst) {
  test::SceneHarness h({fixture("lookups.json")});
  Scene& s = h.scene();
  EXPECT_EQ(paths(s.findWithTag("Enemy")), (std::vector<std::string>{"A", "A/A1", "A/A2/A2a", "C"}));
  EXPECT_EQ(paths(s.findWithTag("Player")), std::vector<std::string>{"D"});
  EXPECT_TRUE(s.findWithTag("Nobody").empty());
  EXPECT_TRUE(s.findWithTag("").empty());

  h.object("B").setActive(true);
  EXPECT_EQ(paths(s.findWithTag("Enemy")),
            (std::vector<std::string>{"A", "A/A1", "A/A2/A2a", "B", "B/B1", "C"}));
  h.object("A").setActive(false);
  EXPECT_EQ(paths(s.findWithTag("Enemy")), (std::vector<std::string>{"B", "B/B1", "C"}));
}

TEST_F(SceneLifetime, FindObjectOfTypeFindsTheFirstComponentOfTheClassOnAnActiveObject) {
  test::SceneHarness h({fixture("lookups.json")});
  Scene& s = h.scene();
  auto found = [&]() -> int {
    LookupProbe* p = s.findObjectOfType<LookupProbe>();
    return p ? p->id : 0;
  };
  EXPECT_EQ(found(), 3);  // B/B1 and C/C1 are inactive in the hierarchy; C/C2 comes before D
  h.object("C/C2").setActive(false);
  EXPECT_EQ(found(), 4);
  h.object("D").setActive(false);
  EXPECT_EQ(found(), 0);
  h.object("B").setActive(true);
  EXPECT_EQ(found(), 1);
  EXPECT_EQ(s.findObjectOfType<RemovalVictim>(), nullptr);
}

}  // namespace
}  // namespace ts
