#pragma once
// TextLayout: places the glyphs of a ScreenText's string inside its rectangle: greedy word
// wrapping at the rectangle's width (a word wider than the line breaks between letters),
// '\n' starts a new line, lines aligned left, centred or right and the block placed at the
// top, middle or bottom; text that would overflow the height may be set smaller. Coordinates are
// reference-screen pixels, y up.
//
// Its buffers are kept between calls, so laying out text every frame allocates nothing
// once they have grown to the longest string.
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/overlay/TextAlign.h"
#include "viewer/Font.h"

namespace ts {

class TextLayout {
 public:
  struct Quad {
    float x0, y0, x1, y1;  // screen rectangle
    float u0, v0, u1, v1;  // atlas rectangle
  };
  struct Style {
    float size = 40.0f;  // pixels from descender to ascender
    TextAlign align = TextAlign::Center;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
    bool shrinkToFit = false;  // a smaller size (down to half) when the lines overflow the height
  };
  static constexpr float kSmallestFit = 0.5f;

  explicit TextLayout(const Font& font) : font_(font) {}

  // Appends the quads of the visible glyphs to `out`. `centre` and `size` are the rectangle.
  void layout(std::string_view utf8, const Style& style, Vec2 centre, Vec2 size,
              std::vector<Quad>& out);
  // The number of lines of the last layout.
  size_t lineCount() const { return lines_.size(); }

 private:
  struct Line {
    size_t begin, end;  // codepoints [begin, end)
    float width;
  };
  void breakLines(float scale, float maxWidth);

  const Font& font_;
  std::vector<char32_t> text_;
  std::vector<Line> lines_;
};

}  // namespace ts
