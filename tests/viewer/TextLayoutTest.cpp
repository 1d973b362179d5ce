// Text inside its rectangle: wrapping, alignment and placement of the glyphs of the real font.
#include <gtest/gtest.h>

#include <algorithm>

#include "viewer/Font.h"
#include "viewer/Renderer.h"
#include "viewer/TextLayout.h"

namespace ts {
namespace {

// Checks where the layout puts glyph quads by reducing each run's quads to one bounding extent and
// comparing that with the target rectangle. Rectangles are given as centre and size in a y-up
// space, so a block's top has the larger y. The tests share one font, built on the first call and
// kept for the rest of the process, while each makes its own layout and quad vectors. Expected
// edges are loosened by the padding that quads carry around their letters, scaled to the type
// size.
const Font& font() {
  static Font f(Renderer::kDefaultFont);
  return f;
}

// Starts inverted, so the first quad sets all four sides; with no quads, left stays greater than
// right.
struct Extent {
  float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
};
Extent extentOf(const std::vector<TextLayout::Quad>& quads) {
  Extent e;
  for (const auto& q : quads) {
    e.left = std::min(e.left, q.x0);
    e.right = std::max(e.right, q.x1);
    e.bottom = std::min(e.bottom, q.y0);
    e.top = std::max(e.top, q.y1);
  }
  return e;
}

TEST(TextLayout, WrapsAtWordsWithinTheWidthAndBreaksWordsTooLongForALine) {
  struct Case {
    const char* text;
    float width;
    size_t lines;
  };
  // The blank line between "two" and "four" counts as a line, hence 4.
  const Case cases[] = {
      {"Hi", 400, 1},
      {"Good! Rosa is late and my shift starts at six.", 400, 2},
      {"Good! Rosa is late and my shift starts at six.", 250, 4},
      {"Good! Rosa is late and my shift starts at six.", 2000, 1},
      {"one\ntwo\n\nfour", 2000, 4},
      {"Supercalifragilisticexpialidocious", 200, 3},
      {"trailing spaces stay on their line      ", 2000, 1},
  };
  TextLayout layout(font());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TextLayout::Quad> quads;
    layout.layout(c.text, {40}, {500, 500}, {c.width, 400}, quads);
    // One layout serves all the cases, so the count is read straight after the call it belongs to.
    EXPECT_EQ(layout.lineCount(), c.lines);
    Extent e = extentOf(quads);
    // Glyph boxes carry a few texels of distance field; the ink stays inside.
    const float margin = Font::kPadding * 40 / Font::kBaseSize + 1;
    // A width of 400 centred on x = 500 allows 300 to 700, plus the margin on each side.
    EXPECT_GE(e.left, 500 - c.width / 2 - margin);
    EXPECT_LE(e.right, 500 + c.width / 2 + margin);
  }
}

TEST(TextLayout, AlignsLinesAndPlacesTheBlockInItsRectangle) {
  TextLayout layout(font());
  auto place = [&](TextAlign a, TextVerticalAlign v) {
    std::vector<TextLayout::Quad> quads;
    layout.layout("LEVEL 12", {60, a, v}, {540, 960}, {800, 400}, quads);
    return extentOf(quads);
  };
  const float margin = Font::kPadding * 60 / Font::kBaseSize + 1;
  Extent left = place(TextAlign::Left, TextVerticalAlign::Top);
  Extent centre = place(TextAlign::Center, TextVerticalAlign::Middle);
  Extent right = place(TextAlign::Right, TextVerticalAlign::Bottom);
  // The rectangle spans 540 ± 400 across and 960 ± 200 up, giving edges at 140, 940, 1160 and 760.
  EXPECT_NEAR(left.left, 140, margin);
  EXPECT_NEAR(right.right, 940, margin);
  EXPECT_NEAR((centre.left + centre.right) / 2, 540, 2);
  EXPECT_NEAR(left.top, 1160, margin + 60 * 0.1f);  // below the top by at most the accent room
  EXPECT_NEAR(right.bottom, 760, margin + 60 * 0.3f);  // descender room below the baseline
  EXPECT_NEAR((centre.top + centre.bottom) / 2, 960, 60 * 0.2f);
  // Alignment may only move the line: the same text at the same size keeps its width.
  EXPECT_NEAR(right.right - right.left, left.right - left.left, 0.01f);
}

TEST(TextLayout, ShrinksToFitTheHeightWhenAskedAndNoFurtherThanHalf) {
  TextLayout layout(font());
  const char* text = "Pizza for the best babysitter? I can bring it over.";
  auto height = [](const std::vector<TextLayout::Quad>& quads) {
    Extent e = extentOf(quads);
    return e.top - e.bottom;
  };
  std::vector<TextLayout::Quad> overflowing, fitted, atHalf;
  layout.layout(text, {40}, {500, 500}, {400, 100}, overflowing);
  layout.layout(text, {40, TextAlign::Left, TextVerticalAlign::Middle, true}, {500, 500},
                {400, 100}, fitted);
  // Proves that the text is too tall at full size, so the next check can pass only through
  // shrinking.
  EXPECT_GT(height(overflowing), 100);
  EXPECT_LE(height(fitted), 100);
  // A rectangle too low even for half the size: half the size, overflowing.
  layout.layout(text, {40, TextAlign::Left, TextVerticalAlign::Middle, true}, {500, 500}, {400, 10},
                atHalf);
  EXPECT_GT(height(atHalf), 10);
  // Compares the first glyph's width, which follows the type size; block height would also change
  // with the wrapping.
  EXPECT_GE(atHalf.front().x1 - atHalf.front().x0,
            (overflowing.front().x1 - overflowing.front().x0) * 0.5f - 0.01f);
}

TEST(TextLayout, EmptyTextAndMissingCharactersDrawSafely) {
  TextLayout layout(font());
  std::vector<TextLayout::Quad> quads;
  layout.layout("", {40}, {0, 0}, {100, 100}, quads);
  EXPECT_TRUE(quads.empty());
  // The space after \xfe also ends the hex escape, which would otherwise take in the b. Spaces
  // yield no quads.
  layout.layout("a\xff\xfe b \xe4\xb8\xad", {40}, {0, 0}, {1000, 100}, quads);  // bad UTF-8, CJK
  EXPECT_EQ(quads.size(), 5u);  // a, two stand-ins for the bad bytes, b, a stand-in '?'
  // Drops the five quads above, so the last check sees only what type size 0 yields.
  quads.clear();
  layout.layout("x", {0}, {0, 0}, {100, 100}, quads);
  EXPECT_TRUE(quads.empty());
}

}  // namespace
}  // namespace ts
