// The window's F3 line covers nothing the player reads, in any scene of the build: no
// rectangle of a text, an image or a button (shown or hidden, where its scene puts it) reaches
// into its strip, and its longest line's letters stay inside the strip on the game's font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/StatsLine.h"
#include "engine/data/Json.h"
#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"
#include "viewer/Font.h"
#include "viewer/Renderer.h"
#include "viewer/TextLayout.h"

namespace ts {
namespace {

struct Box {
  float x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

constexpr Box kStrip{StatsLine::kCentre.x - StatsLine::kSize.x / 2, StatsLine::kCentre.y - StatsLine::kSize.y / 2,
                     StatsLine::kCentre.x + StatsLine::kSize.x / 2, StatsLine::kCentre.y + StatsLine::kSize.y / 2};

bool readable(const JsonValue& components) {
  for (const auto& c : components.GetArray()) {
    const std::string type = c["type"].GetString();
    if (type == "ScreenText" || type == "ScreenImage" || type == "Button" || type == "Joystick") return true;
  }
  return false;
}

// Objects whose rectangle lies in the strip, as "file: path".
void inStrip(const JsonValue& o, const std::string& parent, const std::string& file, std::vector<std::string>& out) {
  const std::string path = parent.empty() ? o["name"].GetString() : parent + "/" + o["name"].GetString();
  if (o.HasMember("components") && readable(o["components"]))
    for (const auto& c : o["components"].GetArray()) {
      if (std::string(c["type"].GetString()) != "ScreenRect") continue;
      const auto& p = c["position"].GetArray();
      const auto& s = c["size"].GetArray();
      const float w = s[0].GetFloat(), h = s[1].GetFloat();
      if (w >= 1080 && h >= 1920) continue;  // a panel's backdrop under everything
      const Box b{p[0].GetFloat() - w / 2, p[1].GetFloat() - h / 2, p[0].GetFloat() + w / 2, p[1].GetFloat() + h / 2};
      if (b.overlaps(kStrip)) out.push_back(file + ": " + path);
    }
  if (o.HasMember("children"))
    for (const auto& child : o["children"].GetArray()) inStrip(child, path, file, out);
}

TEST(StatsLine, CoversNoTextImageOrButtonOfAnyScene) {
  std::vector<std::string> covered;
  for (const std::string& file : SceneManager::readBuildFile(test::sourcePath("assets/build.json"))) {
    JsonDocument scene;
    parseJson(scene, readTextFile(file), file);
    for (const auto& o : scene["objects"].GetArray()) inStrip(o, "", file.substr(file.rfind('/') + 1), covered);
  }
  for (const std::string& c : covered) ADD_FAILURE() << "the F3 line covers " << c;
}

TEST(StatsLine, ItsLongestLineFitsInsideItsStrip) {
  test::SceneHarness h({R"({"scene": "s", "objects": []})"});
  h.frames(1);
  std::vector<OverlayRenderer::Label> labels;
  StatsLine::add(labels, h.engine(), 123.4);
  ASSERT_EQ(labels.size(), 1u);
  // Longer than any run shows: four-digit clocks, the build's longest scene name.
  OverlayRenderer::Label l = labels[0];
  l.text = "1234.5 ms  scene 19 window-transition  clock 9999.99 s  real 9999.99 s";

  Font font(Renderer::kDefaultFont);
  TextLayout layout(font);
  std::vector<TextLayout::Quad> quads;
  layout.layout(l.text, {l.fontSize, l.align, TextVerticalAlign::Middle, false}, l.centre, l.size, quads);
  ASSERT_FALSE(quads.empty());
  for (const TextLayout::Quad& q : quads) {
    const float pad = Font::kPadding * (q.x1 - q.x0) / ((q.u1 - q.u0) * font.atlasWidth());
    EXPECT_GE(q.x0 + pad, kStrip.x0 - 1);
    EXPECT_LE(q.x1 - pad, kStrip.x1 + 1);
    EXPECT_GE(q.y0 + pad, kStrip.y0 - 1);
    EXPECT_LE(q.y1 - pad, kStrip.y1 + 1);
  }
}

}  // namespace
}  // namespace ts
