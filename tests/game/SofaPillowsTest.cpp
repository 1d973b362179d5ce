// The sofa and pillows scene: the tutorial placement, the panel and funt, the four further
// placements, and the outline's bounce.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/StoryTimeline.h"

using namespace ts;
using namespace ts::test;
using namespace ts::test::story;

namespace {

class SofaAtEachFrameRate : public ::testing::TestWithParam<double> {};
INSTANTIATE_TEST_SUITE_P(Rates, SofaAtEachFrameRate, ::testing::Values(1.0 / 60, 1.0 / 30),
                         [](const auto& info) { return std::to_string(std::lround(1 / info.param)) + "fps"; });

std::unique_ptr<SceneHarness> sofaScene() { return SceneHarness::gameBuild({.bootScene = sceneIndex(kSofa)}); }

// The table sorted by time, ties kept in the order given (two sequences running side by side).
std::vector<Step> merged(std::vector<Step> a, const std::vector<Step>& b) {
  a = join(a, b);
  std::stable_sort(a.begin(), a.end(), [](const Step& x, const Step& y) { return x.at < y.at - 1e-9; });
  return a;
}

// The five placements in the order of the tables: the tutorial one in delay, the panel, then
// the four of JUST, each after its couch change; then twi and the win panel, and no load
// until its Continue.
TEST_P(SofaAtEachFrameRate, PlaysTheTutorialThenTheFourPlacementsAfterFunt) {
  const double dt = GetParam();
  auto h = sofaScene();
  h->runFor(13, dt);
  EXPECT_TRUE(h->object("Canvas/Help").activeSelf());
  const double funtAt = h->engine().sceneTime();
  h->call("Mia#GoToNanny.funt");
  h->runFor(35, dt);
  expectTimeline(visit(h->events(), sceneIndex(kSofa)), join(sofaDelay(), sofaJust(funtAt)), dt);
  EXPECT_EQ(h->engine().scene().index(), sceneIndex(kSofa));
}

TEST(SofaPillows, NothingOfJustHappensBeforeFunt) {
  auto h = sofaScene();
  h->runFor(60);
  expectTimeline(visit(h->events(), sceneIndex(kSofa)), sofaDelay(), 1.0 / 60);
}

// funt called before the panel shows starts JUST at once; delay goes on and still ends on
// the panel (hiding what is already hidden changes nothing).
TEST(SofaPillows, FuntBeforeThePanelStartsJustAlongsideDelay) {
  auto h = sofaScene();
  h->runFor(3);
  const double funtAt = h->engine().sceneTime();
  h->call("Mia#GoToNanny.funt");
  h->runFor(35);
  std::vector<Step> just = sofaJust(funtAt);
  just.erase(just.begin(), just.begin() + 2);  // UI and cam are not up yet
  expectTimeline(visit(h->events(), sceneIndex(kSofa)), merged(sofaDelay(), just), 1.0 / 60);
}

// The own character's sideways move changes X only; Y and Z change with the move of step 9.
TEST(SofaPillows, TheSidewaysMoveKeepsHeightAndDepth) {
  auto h = sofaScene();
  SceneObject& mia = h->object("Mia");
  const Vec3 start = mia.position();
  const Vec3 target = h->object("Spots/MiaStop").position();
  h->runFor(6.5);
  EXPECT_EQ(mia.position().y, start.y);
  EXPECT_EQ(mia.position().z, start.z);
  EXPECT_NE(mia.position().x, start.x);
  h->runFor(1.05);  // 7.55: the sideways move has ended
  EXPECT_EQ(mia.position().x, target.x);
  EXPECT_EQ(mia.position().z, start.z);
  h->runFor(1.25);  // 8.8: the move of step 9 has ended
  EXPECT_EQ(mia.position(), target);
}

// A bounce takes the scale at the call as its base: an object of scale 2 grows to 2.4 in
// 0.2 s and is back at 2 after 0.4 s.
TEST(SofaPillows, TheBounceOfAnObjectOfScaleTwoPeaksAt2_4AndReturnsTo2) {
  auto h = sofaScene();
  SceneObject& pillow = h->object("Hand/Pillow");
  pillow.setLocalScale(Vec3(2));
  h->runFor(5.6);
  std::vector<TraceEvent> bounce;
  for (const TraceEvent& e : h->events("tween"))
    if (e.str("obj") == "Hand/Pillow") bounce.push_back(e);
  ASSERT_EQ(bounce.size(), 4u);
  const double ends[] = {5.0, 5.2, 5.2, 5.4};
  const float scales[] = {2.4f, 2.4f, 2.0f, 2.0f};
  for (size_t i = 0; i < bounce.size(); ++i) {
    EXPECT_NEAR(bounce[i].st, ends[i], 1e-6) << i;
    const auto& to = (*bounce[i].doc)["to"];
    for (rapidjson::SizeType a = 0; a < 3; ++a) EXPECT_NEAR(to[a].GetDouble(), scales[i], 1e-5) << i;
  }
  EXPECT_EQ(pillow.localScale(), Vec3(2));
}

}  // namespace
