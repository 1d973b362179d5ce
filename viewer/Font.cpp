/*
 * Builds the glyph atlas in the constructor and answers lookups from it afterwards. Each covered
 * character the font has is rendered to its own distance bitmap, the bitmaps are packed into
 * shelves, and then copied into one image while their quads and texture coordinates are filled in.
 * glyphs_, bitmaps and places share one index, the slot that latin1_ and others_ point to. Slot 0
 * is the fallback, so it must exist before any lookup.
 */
#include "viewer/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "viewer/ViewerError.h"

namespace ts {

namespace {

std::vector<char32_t> coveredCodepoints() {
  std::vector<char32_t> out;
  out.push_back(U'?');  // first: the stand-in for anything missing
  for (char32_t c = 32; c < 127; ++c) out.push_back(c);
  for (char32_t c = 160; c < 256; ++c) out.push_back(c);
  for (char32_t c : {U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2026', U'\u2013', U'\u2014',
                     U'\u2022', U'\u20AC', U'\u2665', U'\u232B'})
    out.push_back(c);
  return out;
}

}  // namespace

Font::Font(const std::string& ttfPath) {
  std::ifstream in(ttfPath, std::ios::binary);
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Reading to the end sets eof; a stream that failed without it gave no usable file.
  if (!in && !in.eof()) data.clear();
  stbtt_fontinfo info;
  if (data.empty() ||
      !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    throw ViewerError("cannot read the font " + ttfPath);

  const float scale = stbtt_ScaleForPixelHeight(&info, kBaseSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  ascent_ = ascent * scale;
  descent_ = descent * scale;
  lineGap_ = gap * scale;

  struct Bitmap {
    unsigned char* pixels;
    int w, h, xoff, yoff;
  };
  std::vector<char32_t> codepoints = coveredCodepoints();
  std::vector<Bitmap> bitmaps;
  std::fill(std::begin(latin1_), std::end(latin1_), static_cast<int16_t>(-1));
  for (char32_t cp : codepoints) {
    int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    // stb_truetype returns index 0 for a missing character. '?' is kept even then, so that slot 0
    // is filled.
    if (index == 0 && cp != U'?') continue;  // the font lacks it: '?' stands in
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
    g.advance = advance * scale;
    Bitmap b{};
    // The field is 128 on the outline and falls by 128 / 6, about 21.3, per texel outwards,
    // reaching 0 at the padding's edge.
    b.pixels = stbtt_GetGlyphSDF(&info, scale, index, static_cast<int>(kPadding),
                                 static_cast<unsigned char>(kOnEdge), kOnEdge / kPadding, &b.w,
                                 &b.h, &b.xoff, &b.yoff);
    g.visible = b.pixels != nullptr;
    const int slot = static_cast<int>(glyphs_.size());
    if (cp < 256)
      latin1_[cp] = static_cast<int16_t>(slot);
    else
      others_.emplace_back(cp, slot);
    glyphs_.push_back(g);
    bitmaps.push_back(b);
  }
  // glyph() searches this list by halving, which needs it sorted.
  std::sort(others_.begin(), others_.end());

  // Shelves of glyphs, left to right, one texel apart.
  int x = 0, y = 0, shelf = 0;
  struct Place {
    int x, y;
  };
  std::vector<Place> places(bitmaps.size());
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    if (!bitmaps[i].pixels) continue;
    // With 1024 texels of width, a glyph 30 wide at x = 1000 would need 1031 and opens a new shelf
    // below the tallest glyph of this one.
    if (x + bitmaps[i].w + 1 > atlasWidth_) {
      x = 0;
      y += shelf + 1;
      shelf = 0;
    }
    places[i] = {x, y};
    x += bitmaps[i].w + 1;
    shelf = std::max(shelf, bitmaps[i].h);
  }
  // Doubles until the last shelf fits: 300 rows give 512.
  atlasHeight_ = 1;
  while (atlasHeight_ < y + shelf) atlasHeight_ *= 2;
  atlas_.assign(static_cast<size_t>(atlasWidth_) * atlasHeight_, 0);
  for (size_t i = 0; i < bitmaps.size(); ++i) {
    const Bitmap& b = bitmaps[i];
    if (!b.pixels) continue;
    for (int row = 0; row < b.h; ++row)
      std::copy_n(
          b.pixels + row * b.w, b.w,
          atlas_.begin() + static_cast<size_t>(places[i].y + row) * atlasWidth_ + places[i].x);
    Glyph& g = glyphs_[i];
    g.x0 = static_cast<float>(b.xoff);
    g.x1 = static_cast<float>(b.xoff + b.w);
    // stb_truetype counts y downwards from the baseline, the quad upwards: yoff -40 and height 50
    // give y1 = 40 and y0 = -10.
    g.y1 = static_cast<float>(-b.yoff);
    g.y0 = static_cast<float>(-b.yoff - b.h);
    g.u0 = static_cast<float>(places[i].x) / atlasWidth_;
    g.u1 = static_cast<float>(places[i].x + b.w) / atlasWidth_;
    g.v0 = static_cast<float>(places[i].y + b.h) / atlasHeight_;  // bottom edge of the quad
    g.v1 = static_cast<float>(places[i].y) / atlasHeight_;
    stbtt_FreeSDF(b.pixels, nullptr);
  }
}

const Font::Glyph& Font::glyph(char32_t cp) const {
  if (cp < 256) {
    int16_t i = latin1_[cp];
    return glyphs_[i < 0 ? 0 : i];
  }
  // Slots are never negative, so the pair with 0 sorts no later than the entry for cp.
  auto it = std::lower_bound(others_.begin(), others_.end(), std::make_pair(cp, 0));
  return glyphs_[it != others_.end() && it->first == cp ? it->second : 0];
}

}  // namespace ts
