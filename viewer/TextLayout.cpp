/*
 * Turns a UTF-8 string into glyph quads in three passes: decode it to codepoints, split those into
 * lines, then place each line's glyphs. The passes share two buffers: text_ holds the codepoints,
 * and lines_ holds index ranges into it, so the ranges mean something only for the text decoded
 * last. Shrinking repeats just the line breaking, at a smaller scale, before any quad is emitted.
 */
#include "viewer/TextLayout.h"

#include <cstdint>

namespace ts {

namespace {

// Appends the codepoints of UTF-8 text; a malformed sequence reads as U+FFFD.
void decode(std::string_view s, std::vector<char32_t>& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the number of continuation bytes, with -1 for a byte that
    // cannot start a sequence: 0xC3 >> 5 is 6, so one byte follows.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0 || (extra > 0 && i + extra >= s.size())) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9, 0xC3 & 0x1F is 3, and (3 << 6) |
    // 0x29 gives 0xE9.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c >> 6) != 2) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    out.push_back(ok ? cp : 0xFFFD);
    // A bad sequence consumes only its first byte, so a valid character right after it is still
    // decoded.
    i += ok ? extra + 1 : 1;
  }
}

}  // namespace

void TextLayout::breakLines(float scale, float maxWidth) {
  lines_.clear();
  size_t begin = 0, lastSpace = SIZE_MAX;
  float width = 0.0f, widthAtSpace = 0.0f;
  for (size_t i = 0; i < text_.size(); ++i) {
    char32_t c = text_[i];
    if (c == U'\n') {
      lines_.push_back({begin, i, width});
      begin = i + 1;
      width = 0.0f;
      lastSpace = SIZE_MAX;
      continue;
    }
    float advance = font_.glyph(c).advance * scale;
    if (c == U' ') {
      // The width before the blank is kept so that a later wrap can end the line here without
      // measuring it again.
      lastSpace = i;
      widthAtSpace = width;
    } else if (width + advance > maxWidth && i > begin) {
      // With advances of 10 and a limit of 40, "ab cd" overflows at d: the line "ab" closes at
      // width 20, and c is measured again as the start of the next line.
      if (lastSpace != SIZE_MAX) {
        lines_.push_back({begin, lastSpace, widthAtSpace});
        begin = lastSpace + 1;
        width = 0.0f;
        for (size_t k = begin; k < i; ++k) width += font_.glyph(text_[k]).advance * scale;
      } else {
        lines_.push_back({begin, i, width});
        begin = i;
        width = 0.0f;
      }
      lastSpace = SIZE_MAX;
    }
    width += advance;
  }
  // Runs even when nothing is left, so there is at least one line and blockHeight can subtract one
  // from the count.
  lines_.push_back({begin, text_.size(), width});
  // Trailing blanks take no room when a line is aligned.
  for (Line& l : lines_)
    while (l.end > l.begin && text_[l.end - 1] == U' ') {
      --l.end;
      l.width -= font_.glyph(U' ').advance * scale;
    }
}

void TextLayout::layout(std::string_view utf8, const Style& style, Vec2 centre, Vec2 size,
                        std::vector<Quad>& out) {
  decode(utf8, text_);
  if (style.size <= 0.0f || text_.empty()) {
    lines_.clear();
    return;
  }
  float scale = style.size / Font::kBaseSize;
  // Reads scale and lines_ by reference, so each call measures the latest breaking.
  auto blockHeight = [&] {
    const float lineHeight = (font_.ascent() - font_.descent() + font_.lineGap()) * scale;
    return (lines_.size() - 1) * lineHeight + (font_.ascent() - font_.descent()) * scale;
  };
  breakLines(scale, size.x);
  // Smaller in steps of a tenth, down to half the size, until the lines fit the height.
  const float smallest = scale * kSmallestFit;
  // At most six steps pass: 0.9^6 is about 0.53, and a seventh would fall below half. Text still
  // too tall then overflows.
  while (style.shrinkToFit && blockHeight() > size.y && scale * 0.9f >= smallest) {
    scale *= 0.9f;
    breakLines(scale, size.x);
  }

  const float ascent = font_.ascent() * scale;
  const float lineHeight = (font_.ascent() - font_.descent() + font_.lineGap()) * scale;
  const float block = blockHeight();
  const float top = centre.y + size.y * 0.5f, bottom = centre.y - size.y * 0.5f;
  float blockTop = style.verticalAlign == TextVerticalAlign::Top      ? top
                   : style.verticalAlign == TextVerticalAlign::Bottom ? bottom + block
                                                                      : centre.y + block * 0.5f;
  float baseline = blockTop - ascent;
  const float left = centre.x - size.x * 0.5f, right = centre.x + size.x * 0.5f;
  for (const Line& line : lines_) {
    float x = style.align == TextAlign::Left    ? left
              : style.align == TextAlign::Right ? right - line.width
                                                : centre.x - line.width * 0.5f;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Font::Glyph& g = font_.glyph(text_[i]);
      if (g.visible)
        out.push_back({x + g.x0 * scale, baseline + g.y0 * scale, x + g.x1 * scale,
                       baseline + g.y1 * scale, g.u0, g.v0, g.u1, g.v1});
      x += g.advance * scale;
    }
    baseline -= lineHeight;
  }
}

}  // namespace ts
