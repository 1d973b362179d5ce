// tapstory --screenshot FILE --at S: PNG files of the frames of a headless run, as a person
// without a GPU would take them.
#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/overlay/Overlay.h"
#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"

namespace ts {
namespace {

struct Png {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  // Reference coordinates, origin bottom-left (PNG rows run top-down).
  std::array<uint8_t, 4> at(Vec2 ref) const {
    int x = static_cast<int>(ref.x * w / 1080), y = h - 1 - static_cast<int>(ref.y * h / 1920);
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

Png readPng(const std::string& path) {
  Png png;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &png.w, &png.h, &channels, 4);
  if (!data) return png;
  png.rgba.assign(data, data + static_cast<size_t>(png.w) * png.h * 4);
  stbi_image_free(data);
  return png;
}

TEST(Screenshot, WritesTheFramesAtTheGivenTimesOfTheDemoReplay) {
  test::TempDir dir;
  // Level 1: the answer is pressed at 2.5 s and the win panel is up from about 9.1 s.
  test::RunResult r = test::runTapstory(
      "--replay assets/replays/chat-levels.json --until 10 --screenshot '" + (dir / "win.png") +
          "' --at 9.5 --screenshot '" + (dir / "start.png") + "' --at 2",
      test::sourcePath(""));
  ASSERT_EQ(r.code, 0) << r.err;

  auto level1 = test::SceneHarness::gameBuild(test::HarnessOptions{.bootScene = 1});
  level1->frames(1);  // the chat column places its bubbles
  auto colour = [&](const char* sprite) { return level1->scene().sprites.at(sprite)->color; };
  auto centre = [&](const char* path) {
    return Vec2(level1->component<ScreenRect>(path).position);
  };
  const ScreenRect& answer = level1->component<ScreenRect>("Canvas/Phone/Buttons1/Answer1");
  const Vec2 answerEdge = Vec2(answer.position) - Vec2(answer.size.x * 0.45f, 0);
  const ScreenRect& button = level1->component<ScreenRect>("Canvas/Win/Continue");
  const Vec2 buttonTop = Vec2(button.position) + Vec2(0, button.size.y * 0.35f);

  Png start = readPng(dir / "start.png");
  ASSERT_EQ(start.w, 540);
  ASSERT_EQ(start.h, 960);
  EXPECT_TRUE(test::looksLike(start.at(answerEdge), colour("answer")));
  const ScreenRect& opening = level1->component<ScreenRect>("Canvas/Phone/Chat/Opening");
  EXPECT_TRUE(test::looksLike(start.at(Vec2(opening.position) + Vec2(0, opening.size.y * 0.4f)),
                              colour("bubbleIn")));
  EXPECT_FALSE(test::near(start.at(buttonTop), colour("panelButton"), 20));

  Png win = readPng(dir / "win.png");
  ASSERT_EQ(win.w, 540);
  EXPECT_TRUE(test::looksLike(win.at(buttonTop), colour("panelButton")));
  EXPECT_TRUE(
      test::looksLike(win.at(centre("Canvas/Win/Card") + Vec2(-400, 0)), colour("panelWin")));
}

}  // namespace
}  // namespace ts
