// The camera sequence scene in both variants, nex, and the camera's return after contacts.
#include <gtest/gtest.h>

#include "game/story/CameraCollision.h"
#include "tests/game/StoryTimeline.h"

using namespace ts;
using namespace ts::test;
using namespace ts::test::story;

namespace {

class WindowAtEachFrameRate : public ::testing::TestWithParam<double> {};
// Rounds rather than truncates, since 1 / (1.0 / 30) need not come out as a whole number; the
// names are "60fps" and "30fps".
INSTANTIATE_TEST_SUITE_P(Rates, WindowAtEachFrameRate, ::testing::Values(1.0 / 60, 1.0 / 30),
                         [](const auto& info) { return std::to_string(std::lround(1 / info.param)) + "fps"; });

// A quaternion and its negative are the same rotation, hence the absolute value. The dot product
// is the cosine of half the angle between them, so the margin of 1e-6 allows about 0.16 degrees.
bool sameRotation(Quat a, Vec3 euler) { return std::abs(glm::dot(a, eulerToQuat(euler))) > 1 - 1e-6f; }

TEST_P(WindowAtEachFrameRate, TheStoryVariantCutsTurnsJumpsAndWaitsOnItsPanel) {
  const double dt = GetParam();
  auto h = SceneHarness::gameBuild({.bootScene = sceneIndex(kWindow)});
  h->runFor(4, dt);
  // The boy's move ends on the spot and the wings end at their angles, -89.98 about X.
  EXPECT_EQ(h->object("Leo").position(), h->object("Spot").position());
  EXPECT_TRUE(sameRotation(h->object("Leo").rotation(), {0, -90, 0}));
  EXPECT_TRUE(sameRotation(h->object("Window/WingA").rotation(), {-89.98f, -90, 0}));
  EXPECT_TRUE(sameRotation(h->object("Window/WingB").rotation(), {-89.98f, 90, 0}));
  // Continues the same run to 30 s in total, so the timeline below covers the opening as well.
  h->runFor(26, dt);
  std::vector<TraceEvent> events = visit(h->events(), sceneIndex(kWindow));
  // The returns come from the recorded trace and are merged into the expected table, so their
  // times are not pinned here. The check that there are some keeps the merge from passing with
  // nothing in it.
  std::vector<Step> returns = cameraReturns(events);
  EXPECT_FALSE(returns.empty()) << "Leo runs past the garden camera";
  expectTimeline(events, byTime(windowStory(), returns), dt);
  EXPECT_EQ(h->object("Cameras/Garden").localPosition(), Vec3(-6.6f, 1.6f, 0.4f)) << "back where it started";
  EXPECT_EQ(h->engine().scene().index(), sceneIndex(kWindow)) << "only nex leaves the story variant";
}

TEST_P(WindowAtEachFrameRate, TheTransitionVariantShowsTheEffectThenLoadsSceneTwo) {
  const double dt = GetParam();
  auto h = SceneHarness::gameBuild({.bootScene = sceneIndex(kTransition)});
  h->runFor(6, dt);
  expectTimeline(visit(h->events(), sceneIndex(kTransition)), windowTransition(), dt);
  EXPECT_EQ(h->engine().scene().index(), 2);
}

TEST(CameraSequence, NexLoadsSceneFourAlsoBeforeTheSequenceEnds) {
  auto h = SceneHarness::gameBuild({.bootScene = sceneIndex(kWindow)});
  h->runFor(2);
  h->call("Story#CameraManager.nex");
  h->frames(1);
  std::vector<Step> table = windowStory();
  // Keeps the first two steps of the full story and adds the load at 2 s, the moment nex is
  // called; any later step of the sequence would be a mismatch.
  table.resize(2);  // up to the cut at 1.8
  table.push_back({2, "load 4"});
  expectTimeline(visit(h->events(), sceneIndex(kWindow)), table, 1.0 / 60);
}

// The camera on a stand: contacts are handed to its hook as physics would.
const char* kStand = R"({"scene": "stand", "objects": [
  {"name": "Stand", "position": [5, 0, 0], "children": [
    {"name": "Cam", "position": [0, 1, 0], "components": [{"type": "CameraCollision"}]}]},
  {"name": "Wall", "layer": 8},
  {"name": "Chair", "layer": 3}]})";

TEST(CameraCollision, AContactEndOnLayerEightReturnsTheCameraToItsFirstLocalPosition) {
  SceneHarness h({kStand});
  h.frames(1);  // the scene starts: the starting place is recorded
  SceneObject& cam = h.object("Stand/Cam");
  auto& script = h.component<CameraCollision>("Stand/Cam");
  // Local to the stand. With the stand at x = 5 the same place is (5, 1, 0) in the world, which
  // the last position check uses.
  const Vec3 start{0, 1, 0};

  cam.setLocalPosition({0, 1, -2});
  script.onContactEnd(h.object("Chair"));
  // Longer than the 1.01 s that is enough for a return below, so a wrongly started one would have
  // moved the camera by now.
  h.runFor(1.5);
  EXPECT_EQ(cam.localPosition(), Vec3(0, 1, -2)) << "a contact off layer 8 is ignored";

  script.onContactEnd(h.object("Wall"));
  h.runFor(0.5);
  // The second return starts from a new place but must still end at the position recorded at scene
  // start, not at the one held when the contact ended.
  cam.setLocalPosition({1, 1, 1});  // knocked again while returning: a second return starts
  script.onContactEnd(h.object("Wall"));
  h.runFor(1.01);
  EXPECT_EQ(cam.localPosition(), start);
  EXPECT_EQ(cam.position(), Vec3(5, 1, 0));
  EXPECT_EQ(h.events("tween").size(), 4u) << "two returns, each a start and an end";
}

}  // namespace
