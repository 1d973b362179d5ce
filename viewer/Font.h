#pragma once
// Font: a TrueType font rasterised once into a signed-distance glyph atlas, so that one
// atlas draws crisp text at every size: each texel holds the distance to the glyph's
// outline (0.5 on the edge, more inside), and the shader cuts it at 0.5.
//
// Covers printable ASCII, Latin-1 and common typographic punctuation; other characters
// draw as '?'. Metrics are in atlas pixels (kBaseSize pixels from descender to ascender),
// y up from the baseline.
#include <cstdint>
#include <string>
#include <vector>

namespace ts {

class Font {
 public:
  static constexpr float kBaseSize = 48.0f;
  static constexpr float kPadding = 6.0f;  // texels of distance field around each glyph
  static constexpr float kOnEdge = 128.0f;

  struct Glyph {
    float advance = 0.0f;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad around the pen position at the baseline
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // its texels in the atlas (0..1)
    bool visible = false;  // false for blanks
  };

  // Throws ViewerError when the file cannot be read or is not a TrueType font.
  explicit Font(const std::string& ttfPath);

  const Glyph& glyph(char32_t codepoint) const;
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }  // negative: below the baseline
  float lineGap() const { return lineGap_; }
  // The atlas value (0..1) on a glyph's outline, and how much it grows per texel inwards:
  // cutting lower by n steps draws strokes n texels thicker (bold).
  static constexpr float kEdgeValue = kOnEdge / 255.0f;
  static constexpr float kValuePerTexel = kOnEdge / kPadding / 255.0f;

  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<uint8_t>& atlas() const {
    return atlas_;
  }  // one byte a texel, rows from the top

 private:
  std::vector<Glyph> glyphs_;  // [0] is '?'
  int16_t latin1_[256];  // index into glyphs_, -1 when missing
  std::vector<std::pair<char32_t, int>> others_;  // sorted by codepoint
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
  int atlasWidth_ = 1024, atlasHeight_ = 0;
  std::vector<uint8_t> atlas_;
};

}  // namespace ts
