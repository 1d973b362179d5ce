/*
 * Builds a one-object scene from inline JSON, runs three frames, then checks the component's text
 * and the recorded load of scene 0.
 */
#include <gtest/gtest.h>

#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

TEST(Smoke, ASceneLoadsAndRunsFrames) {
  SceneHarness h({R"({"scene": "s", "objects": [{"name": "T", "components": [{"type": "ScreenText", "text": "hi"}]}]})"});
  h.frames(3);
  EXPECT_EQ(h.component<ScreenText>("T").text(), "hi");
  EXPECT_EQ(h.loads(), std::vector<int>{0});
}
