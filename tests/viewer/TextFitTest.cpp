// Every text a player can read in the chat levels fits and reads well: at the start of each
// level, in the middle of its exchange (and of its typing) and on its win or lose panel, as
// the demo replay plays them, each text's letters lie inside its rectangle and clear of every
// other text, a little way in from the (rounded) edge of the image they sit on, and stand out
// from the opaque image under them by at least 4.5 : 1. The letters are laid out as the viewer lays them out (TextLayout on the game's font);
// the scene is read from the executable's dump at each moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/scene/SceneManager.h"
#include "tests/harness/Harness.h"
#include "viewer/Font.h"
#include "viewer/Renderer.h"
#include "viewer/TextLayout.h"

namespace ts {
namespace {

constexpr float kScreenW = 1080, kScreenH = 1920;
// Reference pixels a letter may stand out of its text's rectangle: side bearings (a J reaches
// left of the pen) and rounding. Against the image it sits on, nothing more than rounding.
constexpr float kBearing = 0.1f;  // of the type size
constexpr float kTolerance = 1.0f;
constexpr float kPadding = 0.25f;  // of the type size, between the letters and their image's edge

struct Box {
  float x0, y0, x1, y1;
  bool inside(const Box& o, float slack) const {
    return x0 >= o.x0 - slack && y0 >= o.y0 - slack && x1 <= o.x1 + slack && y1 <= o.y1 + slack;
  }
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool onScreen() const { return x1 > 0 && y1 > 0 && x0 < kScreenW && y0 < kScreenH; }
  // Whether `o`'s corners lie inside this box with its corners rounded by `radius` (as the
  // overlay draws a sprite: at most half the shorter side).
  bool holdsInRoundedCorners(const Box& o, float radius, float slack) const {
    const float r = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
    for (float x : {o.x0, o.x1})
      for (float y : {o.y0, o.y1}) {
        const float dx = std::max({x0 + r - x, 0.0f, x - (x1 - r)});
        const float dy = std::max({y0 + r - y, 0.0f, y - (y1 - r)});
        if (std::sqrt(dx * dx + dy * dy) > r + slack) return false;
      }
    return true;
  }
};

Box rectBox(const JsonValue& rect) {
  const auto& p = rect["position"].GetArray();
  const auto& s = rect["size"].GetArray();
  float cx = p[0].GetFloat(), cy = p[1].GetFloat(), w = s[0].GetFloat(), h = s[1].GetFloat();
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

Vec4 colourOf(const JsonValue& c) {
  return {c[0].GetFloat(), c[1].GetFloat(), c[2].GetFloat(), c.Size() > 3 ? c[3].GetFloat() : 1.0f};
}

// The contrast ratio of two colours by their relative luminance (sRGB).
double contrast(Vec4 a, Vec4 b) {
  auto luminance = [](Vec4 c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.x) + 0.7152 * channel(c.y) + 0.0722 * channel(c.z);
  };
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const JsonValue* componentOf(const JsonValue& object, const char* type) {
  for (const auto& c : object["components"].GetArray())
    if (std::string(c["type"].GetString()) == type) return &c;
  return nullptr;
}

struct Element {
  std::string path;
  Box rect;
  bool text;
  Box ink;        // texts: the letters
  float opacity;  // images: the sprite's alpha
  float size;     // texts: the type size; images: the sprite's corner radius
  Vec4 colour;    // the text's or the sprite's
  std::string on;  // texts: the object whose image they sit on (itself or the nearest parent)
};

// The moments to look at: real seconds of the demo replay, with what they show.
struct Moment {
  double at;
  std::string what;
};
void PrintTo(const Moment& m, std::ostream* os) { *os << m.what << " (" << m.at << " s)"; }

std::vector<Moment> moments() {
  JsonDocument replay;
  parseJson(replay, readTextFile(test::sourcePath("assets/replays/chat-levels.json")), "replay");
  std::vector<Moment> out;
  double start = 0.0, answer = -1.0, firstPress = -1.0;
  int level = 1;
  bool retried = false;
  for (const auto& step : replay["steps"].GetArray()) {
    if (!step.HasMember("press")) continue;
    const std::string path = step["press"].GetString();
    const double at = step["at"].GetDouble();
    const bool ends = path == "Canvas/Win/Continue" || path == "Canvas/Lose/Retry";
    if (firstPress < 0 && !ends) firstPress = at;
    if (path.size() > 8 && path.compare(path.size() - 8, 8, "/Answer1") == 0) answer = at;
    if (!ends) continue;
    const std::string name = "level " + std::to_string(level) + (retried ? " retried," : "");
    out.push_back({start + std::min(2.2, firstPress - start - 0.05), name + " at its start"});
    if (answer > firstPress + 1.0) out.push_back({(firstPress + answer) / 2, name + " typing"});
    if (answer > 0) {
      out.push_back({answer + 1.2, name + " just answered"});
      out.push_back({(answer + at) / 2, name + " mid-exchange"});
    }
    out.push_back({at - 0.3, name + (path == "Canvas/Win/Continue" ? " on its win panel" : " on its lose panel")});
    retried = path == "Canvas/Lose/Retry";
    if (!retried) ++level;
    start = at;
    answer = firstPress = -1.0;
  }
  return out;
}

class TextFit : public ::testing::TestWithParam<Moment> {
 protected:
  static void SetUpTestSuite() { font_ = new Font(Renderer::kDefaultFont); }
  static void TearDownTestSuite() {
    delete font_;
    font_ = nullptr;
  }
  static Font* font_;
};
Font* TextFit::font_ = nullptr;

INSTANTIATE_TEST_SUITE_P(DemoReplay, TextFit, ::testing::ValuesIn(moments()), [](const auto& info) {
  std::string name;
  for (char c : info.param.what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

TEST_P(TextFit, EveryReadableTextLiesInsideItsRectangleAndClearOfTheOthers) {
  const Moment& m = GetParam();
  test::TempDir dir;
  char until[32];
  std::snprintf(until, sizeof until, "%.3f", m.at);
  test::RunResult r = test::runTapstory("--headless --replay assets/replays/chat-levels.json --until " +
                                            std::string(until) + " --dump '" + (dir / "dump.json") + "'",
                                        test::sourcePath(""));
  ASSERT_EQ(r.code, 0) << r.err;
  JsonDocument dump;
  parseJson(dump, readTextFile(dir / "dump.json"), "dump");
  const int index = dump["scene"].GetInt();

  // The sprites' opacity, from the scene file.
  JsonDocument sceneFile;
  const std::string file = SceneManager::readBuildFile(test::sourcePath("assets/build.json"))[index];
  parseJson(sceneFile, readTextFile(file), file);
  std::map<std::string, Vec4> sprites;
  std::map<std::string, float> radii;
  if (sceneFile.HasMember("assets") && sceneFile["assets"].HasMember("sprites"))
    for (const auto& s : sceneFile["assets"]["sprites"].GetObject()) {
      sprites[s.name.GetString()] = s.value.HasMember("color") ? colourOf(s.value["color"]) : Vec4(1.0f);
      radii[s.name.GetString()] = s.value.HasMember("radius") ? s.value["radius"].GetFloat() : 0.0f;
    }

  // Elements in drawing order (the dump lists the tree depth-first, as the overlay draws it).
  TextLayout layout(*font_);
  std::vector<TextLayout::Quad> quads;
  std::vector<Element> drawn;
  std::map<std::string, size_t> images;  // index in `drawn`, by path
  for (const auto& o : dump["objects"].GetArray()) {
    if (!o["activeInHierarchy"].GetBool() || !o.HasMember("components")) continue;
    const JsonValue* rect = componentOf(o, "ScreenRect");
    if (!rect) continue;
    const Box box = rectBox(*rect);
    if (const JsonValue* image = componentOf(o, "ScreenImage"); image && image->HasMember("sprite")) {
      const std::string sprite = (*image)["sprite"].GetString();
      auto it = sprites.find(sprite);
      const Vec4 colour = it == sprites.end() ? Vec4(1.0f) : it->second;
      drawn.push_back({o["path"].GetString(), box, false, {}, colour.w, radii[sprite], colour, ""});
      images[o["path"].GetString()] = drawn.size() - 1;
    }
    const JsonValue* text = componentOf(o, "ScreenText");
    if (!text || std::string((*text)["text"].GetString()).empty()) continue;
    TextLayout::Style style;
    style.size = (*text)["fontSize"].GetFloat();
    const std::string align = (*text)["align"].GetString(), valign = (*text)["verticalAlign"].GetString();
    style.align = align == "left" ? TextAlign::Left : align == "right" ? TextAlign::Right : TextAlign::Center;
    style.verticalAlign = valign == "top" ? TextVerticalAlign::Top
                          : valign == "bottom" ? TextVerticalAlign::Bottom : TextVerticalAlign::Middle;
    style.shrinkToFit = (*text)["shrinkToFit"].GetBool();
    quads.clear();
    const Vec2 centre{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    layout.layout((*text)["text"].GetString(), style, centre, {box.x1 - box.x0, box.y1 - box.y0}, quads);
    if (quads.empty()) continue;
    // A glyph's quad carries the distance field's padding around its letter.
    Box ink{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& q : quads) {
      const float pad = Font::kPadding * (q.x1 - q.x0) / ((q.u1 - q.u0) * font_->atlasWidth());
      ink = {std::min(ink.x0, q.x0 + pad), std::min(ink.y0, q.y0 + pad), std::max(ink.x1, q.x1 - pad),
             std::max(ink.y1, q.y1 - pad)};
    }
    std::string on = o["path"].GetString();
    while (!on.empty() && !images.count(on)) on = on.substr(0, on.find_last_of('/') == std::string::npos ? 0 : on.find_last_of('/'));
    drawn.push_back({o["path"].GetString(), box, true, ink, 1.0f, style.size, colourOf((*text)["color"]), on});
  }

  // Readable: on screen, above the last dimming of the whole screen, not covered by an
  // opaque image drawn after it (a reply group over the keyboard, a key's pop-up).
  size_t layer = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    if (!drawn[i].text && drawn[i].rect.x0 <= 0 && drawn[i].rect.y0 <= 0 && drawn[i].rect.x1 >= kScreenW &&
        drawn[i].rect.y1 >= kScreenH)
      layer = i;
  std::vector<const Element*> readable;
  for (size_t i = layer; i < drawn.size(); ++i) {
    const Element& e = drawn[i];
    if (!e.text || !e.ink.onScreen()) continue;
    bool covered = false;
    for (size_t k = i + 1; k < drawn.size() && !covered; ++k)
      covered = !drawn[k].text && drawn[k].opacity >= 1.0f && e.ink.inside(drawn[k].rect, 0.0f);
    if (covered) continue;
    readable.push_back(&e);
    for (size_t k = i; k-- > 0;)  // the opaque image right under it
      if (!drawn[k].text && drawn[k].opacity >= 1.0f && e.ink.inside(drawn[k].rect, 0.0f)) {
        EXPECT_GE(contrast(e.colour, drawn[k].colour), 4.5)
            << m.what << ": " << e.path << " on " << drawn[k].path;
        break;
      }
  }
  ASSERT_FALSE(readable.empty());
  for (const Element* e : readable) {
    if (!e->on.empty()) {
      // Letters that touch the image's edge read as cut off: they keep a quarter of the type
      // size off its sides, and out of its rounded corners.
      const float pad = kPadding * e->size;
      const Element& under = drawn[images[e->on]];
      const Box padded{under.rect.x0 + pad, under.rect.y0 + pad, under.rect.x1 - pad, under.rect.y1 - pad};
      EXPECT_TRUE(e->ink.inside(padded, kTolerance) && under.rect.holdsInRoundedCorners(e->ink, under.size, kTolerance))
          << m.what << ": " << e->path << " comes closer than " << pad << " to the edge of " << e->on
          << " (letters " << e->ink.x0 << ".." << e->ink.x1 << " x " << e->ink.y0 << ".." << e->ink.y1 << ", image "
          << under.rect.x0 << ".." << under.rect.x1 << " x " << under.rect.y0 << ".." << under.rect.y1
          << ", corner radius " << under.size << ")";
    }
    EXPECT_TRUE(e->ink.inside(e->rect, kTolerance + kBearing * e->size))
        << m.what << ": " << e->path << " runs out of its rectangle (letters " << e->ink.x0 << ".."
        << e->ink.x1 << " x " << e->ink.y0 << ".." << e->ink.y1 << ", rectangle " << e->rect.x0 << ".."
        << e->rect.x1 << " x " << e->rect.y0 << ".." << e->rect.y1 << ")";
    EXPECT_TRUE(e->ink.inside({0, 0, kScreenW, kScreenH}, 0.0f)) << m.what << ": " << e->path << " is cut off";
  }
  for (size_t i = 0; i < readable.size(); ++i)
    for (size_t k = i + 1; k < readable.size(); ++k)
      EXPECT_FALSE(readable[i]->ink.overlaps(readable[k]->ink))
          << m.what << ": " << readable[i]->path << " overlaps " << readable[k]->path;
}

}  // namespace
}  // namespace ts
