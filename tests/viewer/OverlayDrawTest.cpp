// What the overlay draws for each kind of image: rounded corners, a PNG texture the right way
// up, a filled image cut at its amount, later elements over earlier ones (texts included),
// and a texture that cannot be decoded drawn in its colour with one logged error.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/harness/Harness.h"
#include "tests/viewer/ViewerHarness.h"
#include "viewer/Image.h"

namespace ts {
namespace {

const Vec4 kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kWhite{1, 1, 1, 1};

// 2 x 2: red and green on top, blue and white below.
void writeQuadrants(const std::string& path) {
  Image png;
  png.width = png.height = 2;
  png.rgba = {0,   0, 255, 255, 255, 255, 255, 255,  // bottom row (rows run bottom-up)
              255, 0, 0,   255, 0,   255, 0,   255};  // top row
  png.writePng(path);
}

TEST(OverlayDraw, EachKindOfImageLandsWhereAndAsItShould) {
  test::TempDir dir;
  writeQuadrants(dir / "quadrants.png");
  // A PNG header over data that does not decode.
  test::writeFile(dir / "broken.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02", 24) + "not a picture");
  // Harness scenes lie in a temporary folder of their own, beside this one: both are inside
  // the assets folder the harness gives them (the folder above).
  const std::string here = "../" + std::filesystem::path(dir.path).filename().string() + "/";
  test::Offscreen screen;
  const std::string scene = R"({"assets": {"sprites": {
      "round": {"color": [1, 0, 0, 1], "radius": 100},
      "square": {"color": [0, 0, 1, 1]},
      "picture": {"texture": ")" +
                            here + "quadrants.png" + R"("},
      "broken": {"texture": ")" +
                            here + "broken.png" + R"(", "color": [0, 1, 0, 1]},
      "bar": {"color": [1, 1, 1, 1]},
      "veil": {"color": [0, 0, 1, 0.98]}}},
    "objects": [{"name": "Canvas", "children": [
      {"name": "Round", "components": [{"type": "ScreenRect", "position": [300, 300], "size": [400, 400]},
                                       {"type": "ScreenImage", "sprite": "round"}]},
      {"name": "Over", "components": [{"type": "ScreenRect", "position": [500, 300], "size": [200, 200]},
                                      {"type": "ScreenImage", "sprite": "square"}]},
      {"name": "Label", "components": [{"type": "ScreenRect", "position": [540, 600], "size": [800, 120]},
                                       {"type": "ScreenText", "text": "WWWWWWWW", "fontSize": 100, "color": [1, 1, 0, 1]}]},
      {"name": "Cover", "components": [{"type": "ScreenRect", "position": [340, 600], "size": [400, 200]},
                                       {"type": "ScreenImage", "sprite": "veil"}]},
      {"name": "Picture", "components": [{"type": "ScreenRect", "position": [800, 1400], "size": [400, 400]},
                                         {"type": "ScreenImage", "sprite": "picture"}]},
      {"name": "Broken", "components": [{"type": "ScreenRect", "position": [300, 1400], "size": [200, 200]},
                                        {"type": "ScreenImage", "sprite": "broken"}]},
      {"name": "Bar", "components": [{"type": "ScreenRect", "position": [540, 1000], "size": [800, 100]},
                                     {"type": "ScreenImage", "sprite": "bar", "filled": true, "fillAmount": 0.25}]},
      {"name": "Hidden", "active": false, "components": [{"type": "ScreenRect", "position": [540, 1700], "size": [300, 100]},
                                                          {"type": "ScreenImage", "sprite": "bar"}]}]}]})";
  test::SceneHarness h({scene});
  screen.shoot(h.engine());
  const std::array<uint8_t, 4> background = screen.at({1060, 20});

  EXPECT_TRUE(test::looksLike(screen.at({250, 300}), kRed));
  EXPECT_EQ(screen.at({110, 110}), background);  // a rounded-off corner
  EXPECT_TRUE(test::looksLike(screen.at({110, 300}), kRed));  // its straight edge
  EXPECT_TRUE(test::looksLike(screen.at({450, 300}), kBlue));  // the later image on top
  EXPECT_TRUE(test::looksLike(screen.at({700, 1500}), kRed));  // texture, top left
  EXPECT_TRUE(test::looksLike(screen.at({900, 1500}), kGreen));  // top right
  EXPECT_TRUE(test::looksLike(screen.at({700, 1300}), kBlue));  // bottom left
  EXPECT_TRUE(test::looksLike(screen.at({900, 1300}), kWhite));  // bottom right
  EXPECT_TRUE(test::looksLike(screen.at({300, 1400}), kGreen));  // undecodable: its colour
  EXPECT_TRUE(test::looksLike(screen.at({200, 1000}), kWhite));  // inside the filled quarter
  EXPECT_EQ(screen.at({400, 1000}), background);  // past it
  EXPECT_EQ(screen.at({540, 1700}), background);  // inactive: not drawn

  // A later image over a text covers it, though images before the text share its run (a
  // translucent one: an opaque one would hide the text by depth whatever the order).
  auto yellow = [](std::array<uint8_t, 4> p) { return test::near(p, Vec4(1, 1, 0, 1), 60); };
  EXPECT_EQ(screen.count(Vec2(340, 600), Vec2(400, 200), yellow), 0);
  EXPECT_GT(screen.count(Vec2(740, 600), Vec2(400, 200), yellow), 500);

  std::vector<std::string> errors = h.logLines("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot read the texture " + (dir / "broken.png")), std::string::npos);
  screen.shoot(h.engine());
  EXPECT_EQ(h.logLines("error").size(), 1u);  // once, not every frame
}

}  // namespace
}  // namespace ts
