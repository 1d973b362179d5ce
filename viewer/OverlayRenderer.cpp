#include "viewer/OverlayRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/overlay/Joystick.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

const char* kVertex = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec2 a_local;
layout(location = 3) in vec4 a_shape;
layout(location = 4) in vec4 a_color;
uniform mat4 u_projection;
out vec2 v_uv;
out vec2 v_local;
flat out vec4 v_shape;
flat out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_local = a_local;
  v_shape = a_shape;
  v_color = a_color;
  gl_Position = u_projection * vec4(a_pos, 0.0, 1.0);
}
)";

// One program per kind of quad: Mesa's software renderer runs both sides of a branch, so a
// shared shader would cost every pixel the work of all three kinds.
// Colour (and texture) inside a rounded rectangle: the distance to its outline, in
// framebuffer pixels, gives one pixel of antialiasing.
#define TS_ROUNDED_ALPHA                                                \
  "float r = min(v_shape.z, min(v_shape.x, v_shape.y));\n"              \
  "if (r > 0.0) {\n"                                                    \
  "  vec2 q = abs(v_local) - v_shape.xy + r;\n"                         \
  "  float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;\n" \
  "  c.a *= clamp(0.5 - dist / u_pixel, 0.0, 1.0);\n"                   \
  "}\n"
#define TS_FRAGMENT_INPUTS                                                          \
  "in vec2 v_uv;\nin vec2 v_local;\nflat in vec4 v_shape;\nflat in vec4 v_color;\n" \
  "layout(location = 0) out vec4 o_color;\n"

const char* kColourFragment = TS_FRAGMENT_INPUTS
    "uniform float u_pixel;\n"
    "void main() {\n"
    "  vec4 c = v_color;\n" TS_ROUNDED_ALPHA
    "  o_color = c;\n"
    "}\n";

const char* kTextureFragment = TS_FRAGMENT_INPUTS
    "uniform float u_pixel;\n"
    "uniform sampler2D u_image;\n"
    "void main() {\n"
    "  vec4 c = v_color * texture(u_image, v_uv);\n" TS_ROUNDED_ALPHA
    "  o_color = c;\n"
    "}\n";

// The opaque insides of images: nothing to blend and no corner to round.
const char* kInteriorFragment = TS_FRAGMENT_INPUTS "void main() { o_color = v_color; }\n";

// Text: the distance atlas cut at the value carried in v_shape.x, smoothed over one pixel.
// The smoothing comes from how many texels a pixel spans, not from the field's own slope:
// across a thin stroke the field peaks and its slope vanishes, which cut strokes off at
// some pixel phases. The level is read one finer than the pixel's footprint: at the
// footprint's own level the averaged field of a stroke thinner than a pixel falls below
// the cut and the stroke thins away. The cut sits a little outwards (a share of the
// smoothing), as the grey of a one-pixel edge reads lighter than the stroke it stands for.
const char* kTextFragment = TS_FRAGMENT_INPUTS
    "uniform sampler2D u_atlas;\n"
    "uniform vec2 u_fieldPerUv;\n"
    "void main() {\n"
    "  float d = texture(u_atlas, v_uv, -1.0).r;\n"
    "  vec2 t = fwidth(v_uv) * u_fieldPerUv;\n"
    "  float w = max(0.5 * max(t.x, t.y), 0.0001);\n"
    "  float cut = v_shape.x - 0.15 * w;\n"
    "  o_color = vec4(v_color.rgb, v_color.a * smoothstep(cut - w, cut + w, d));\n"
    "}\n";

void toBytes(const Vec4& c, uint8_t out[4]) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
}

// What appears fades in over this many real seconds (a shown object with all below it), and
// a new scene from black; the active flags themselves flip at their traced times.
constexpr double kFadeSeconds = 0.2;
constexpr double kSceneFadeSeconds = 0.25;
// A held button's own images, darker by this factor.
constexpr float kPressedShade = 0.78f;
// Outside any button, nothing is shown after one.
constexpr double kNoButton = 1e300;

constexpr float kModeColour = 0.0f, kModeTexture = 1.0f, kModeText = 2.0f;
// Mesa's software renderer shades in blocks of 4 x 4 pixels: below this many framebuffer
// pixels of corner, a band along a side costs less than corners and a thin edge between them.
constexpr float kBandPixels = 8.0f;
// Mipmap levels of the glyph atlas below the full one (text down to an eighth of its size).
constexpr int kAtlasLevels = 3;
// Bold strokes: the distance field cut this many atlas texels further out.
constexpr float kBoldTexels = 1.1f;
// An inside partly under the holes of a draw is cut into at most this many pieces.
constexpr size_t kMostPieces = 8;
// How many runs back a quad may join one of its kind, drawn before the runs in between.
constexpr size_t kRunLookback = 32;

}  // namespace

OverlayRenderer::OverlayRenderer(const std::string& fontPath)
    : font_(fontPath),
      layout_(font_),
      programs_{std::make_unique<ShaderProgram>("overlay colour", kVertex, kColourFragment),
                std::make_unique<ShaderProgram>("overlay texture", kVertex, kTextureFragment),
                std::make_unique<ShaderProgram>("overlay text", kVertex, kTextFragment),
                std::make_unique<ShaderProgram>("overlay interior", kVertex, kInteriorFragment)},
      shape_(std::make_unique<ScreenRect>()) {
  // Fixed for the life of the programs: the atlas on unit 0, images on unit 1.
  for (const auto& p : programs_) {
    glUseProgram(p->id());
    glUniform1i(p->uniform("u_atlas"), 0);
    glUniform1i(p->uniform("u_image"), 1);
    glUniform2f(p->uniform("u_fieldPerUv"), Font::kValuePerTexel * font_.atlasWidth(),
                Font::kValuePerTexel * font_.atlasHeight());
  }
  glUseProgram(0);

  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The atlas rows run top-down; its v coordinates are set to match.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.atlasWidth(), font_.atlasHeight(), 0, GL_RED,
               GL_UNSIGNED_BYTE, font_.atlas().data());
  // Small text reads the atlas several texels a pixel: without mipmaps its samples skip
  // over thin strokes, which then break up. Averaged distances still cut at the edge; the
  // glyphs' padding keeps their neighbours out of the first levels.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kAtlasLevels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  glGenVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glGenBuffers(1, &vbo_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glGenBuffers(1, &partIbo_);
  glGenBuffers(1, &ibo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const GLsizei stride = sizeof(Vertex);
  auto attribute = [&](GLuint loc, GLint n, GLenum type, GLboolean norm, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, type, norm, stride, reinterpret_cast<const void*>(offset));
  };
  attribute(0, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, x));
  attribute(1, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, u));
  attribute(2, 2, GL_FLOAT, GL_FALSE, offsetof(Vertex, lx));
  attribute(3, 4, GL_FLOAT, GL_FALSE, offsetof(Vertex, hw));
  attribute(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(Vertex, rgba));
  glBindVertexArray(0);
  vertices_.reserve(4 * 4096);
  interiors_.reserve(1024);
  ordered_.reserve(4 * 5120);
  previous_.reserve(4 * 5120);
  keys_.reserve(5120);
  candidates_.reserve(5120);
  previousKeys_.reserve(5120);
  opaque_.reserve(1024);
  quadBatch_.reserve(4096);
  glyphs_.reserve(1024);
  parts_.reserve(256);
  partIndices_.reserve(6 * 5120);
  trims_.reserve(4 * 1024);
  ensureIndices(4096);
  whole_.position = Vec3(Letterbox::kReferenceWidth * 0.5f, Letterbox::kReferenceHeight * 0.5f, 0.0f);
  whole_.size = Vec2(Letterbox::kReferenceWidth, Letterbox::kReferenceHeight);
}

OverlayRenderer::~OverlayRenderer() {
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
  glDeleteBuffers(1, &partIbo_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteTextures(1, &atlas_);
}

void OverlayRenderer::ensureIndices(size_t quads) {
  if (quads <= iboQuads_) return;
  iboQuads_ = std::max(quads, iboQuads_ * 2);
  indexScratch_.resize(iboQuads_ * 6);
  for (size_t q = 0; q < iboQuads_; ++q) {
    auto base = static_cast<uint32_t>(q * 4);
    const uint32_t corners[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) indexScratch_[q * 6 + k] = base + corners[k];
  }
  glBindVertexArray(vao_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexScratch_.size() * sizeof(uint32_t),
               indexScratch_.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
}

size_t OverlayRenderer::runFor(int kind, GLuint texture, float x0, float y0, float x1, float y1) {
  // A quad joins the latest run of its kind when none of the runs after that one overlaps it:
  // drawn before them, it changes nothing on screen, and a keyboard's keys, their rims and
  // their labels take three runs instead of three a key.
  const size_t n = batches_.size();
  for (size_t i = n; i-- > 0 && n - i <= kRunLookback;) {
    Batch& b = batches_[i];
    if (b.kind == kind && (kind != static_cast<int>(kModeTexture) || b.texture == texture)) {
      b.x0 = std::min(b.x0, x0);
      b.y0 = std::min(b.y0, y0);
      b.x1 = std::max(b.x1, x1);
      b.y1 = std::max(b.y1, y1);
      return i;
    }
    if (b.overlaps(x0, y0, x1, y1)) break;
  }
  batches_.push_back({kind, texture, 0, 0, x0, y0, x1, y1});
  return n;
}

void OverlayRenderer::addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                              float v1, const ScreenRect& r, float radius, float mode,
                              const uint8_t rgba[4], GLuint texture) {
  const size_t batch = runFor(static_cast<int>(mode), texture, x0, y0, x1, y1);
  quadBatch_.push_back(static_cast<uint32_t>(batch));
  const float cx = r.position.x, cy = r.position.y;
  const float hw = r.size.x * 0.5f, hh = r.size.y * 0.5f;
  auto vertex = [&](float x, float y, float u, float v) {
    Vertex out{x,  y,  u,      v,    x - cx,
               y - cy, hw, hh, radius, mode, {rgba[0], rgba[1], rgba[2], rgba[3]}};
    if (mode == kModeText) {  // the shape slots carry the cut value of the distance field
      out.hw = radius;
      out.hh = out.radius = 0.0f;
    }
    vertices_.push_back(out);
  };
  vertex(x0, y0, u0, v0);
  vertex(x1, y0, u1, v0);
  vertex(x1, y1, u1, v1);
  vertex(x0, y1, u0, v1);
}

void OverlayRenderer::addImage(const ScreenRect& r, const ScreenImage& image) {
  const Sprite& sprite = image.sprite();
  if (!sprite.set()) return;
  const SpriteAsset& s = *sprite.asset;
  uint8_t rgba[4];
  Vec4 colour = s.color;
  colour.w *= alpha_;
  if (shade_ != 1.0f) colour = Vec4(Vec3(colour) * shade_, colour.w);
  toBytes(colour, rgba);
  if (rgba[3] == 0) return;
  GLuint texture = s.texture.empty() ? 0 : textures_.get(s.texture);
  float x0 = r.position.x - r.size.x * 0.5f, x1 = r.position.x + r.size.x * 0.5f;
  float u1 = 1.0f;
  if (image.filled()) {
    x1 = x0 + r.size.x * image.fillAmount();
    u1 = image.fillAmount();
    if (x1 <= x0) return;
  }
  const float y0 = r.position.y - r.size.y * 0.5f, y1 = r.position.y + r.size.y * 0.5f;
  const float mode = texture ? kModeTexture : kModeColour;
  // An opaque colour hides what lies under it. Its inside, clear of the rounded corners and
  // of the antialiased outline (within half a framebuffer pixel of it; m is a whole pixel),
  // is drawn unblended (see the header), and only the rim around it blends.
  const float m = pixel_, inset = s.radius + m;
  if (texture || rgba[3] != 255 || x1 - x0 <= 2 * inset || y1 - y0 <= 2 * inset) {
    addQuad(x0, y0, x1, y1, 0.0f, 0.0f, u1, 1.0f, r, s.radius, mode, rgba, texture);
    return;
  }
  auto inside = [&](float a0, float b0, float a1, float b1) { addInside(a0, b0, a1, b1, rgba); };
  auto rim = [&](float a0, float b0, float a1, float b1) {
    addQuad(a0, b0, a1, b1, 0, 0, 0, 0, r, s.radius, mode, rgba, 0);
  };
  if (s.radius <= 0.0f) {  // square corners: no outline to smooth, all of it inside
    inside(x0, y0, x1, y1);
    return;
  }
  const float ix0 = x0 + inset, iy0 = y0 + inset, ix1 = x1 - inset, iy1 = y1 - inset;
  if (inset <= kBandPixels * m) {
    // Small corners: a band along the bottom and the top, thin edges between them.
    inside(x0 + m, iy0, x1 - m, iy1);
    rim(x0, y0, x1, iy0);
    rim(x0, iy1, x1, y1);
    rim(x0, iy0, x0 + m, iy1);
    rim(x1 - m, iy0, x1, iy1);
    return;
  }
  // Large corners: the four corners and thin edges between them, around a cross.
  inside(ix0, y0 + m, ix1, y1 - m);
  inside(x0 + m, iy0, ix0, iy1);
  inside(ix1, iy0, x1 - m, iy1);
  rim(x0, y0, ix0, iy0);
  rim(ix1, y0, x1, iy0);
  rim(ix1, iy1, x1, y1);
  rim(x0, iy1, ix0, y1);
  rim(ix0, y0, ix1, y0 + m);
  rim(ix0, y1 - m, ix1, y1);
  rim(x0, iy0, x0 + m, iy1);
  rim(x1 - m, iy0, x1, iy1);
}

void OverlayRenderer::addInside(float x0, float y0, float x1, float y1, const uint8_t rgba[4]) {
  const Inside n{x0, y0, x1, y1, {rgba[0], rgba[1], rgba[2], rgba[3]},
                 static_cast<uint32_t>(runFor(kInterior, 0, x0, y0, x1, y1))};
  // What the new rectangle covers of those before it would only be painted over: cut it out
  // of them (into up to four pieces each, in their runs), so each pixel is filled once.
  const size_t before = interiors_.size();
  for (size_t i = 0; i < before; ++i) {
    Inside f = interiors_[i];
    if (!(n.x0 < f.x1 && f.x0 < n.x1 && n.y0 < f.y1 && f.y0 < n.y1)) continue;
    interiors_[i].x1 = interiors_[i].x0;  // emptied; dropped below
    auto piece = [&](float a0, float b0, float a1, float b1) {
      if (a0 < a1 && b0 < b1)
        interiors_.push_back({a0, b0, a1, b1, {f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]}, f.batch});
    };
    piece(f.x0, f.y0, f.x1, n.y0);
    piece(f.x0, n.y1, f.x1, f.y1);
    const float b0 = std::max(f.y0, n.y0), b1 = std::min(f.y1, n.y1);
    piece(f.x0, b0, n.x0, b1);
    piece(n.x1, b0, f.x1, b1);
  }
  std::erase_if(interiors_, [](const Inside& f) { return f.x0 >= f.x1; });
  interiors_.push_back(n);
}

void OverlayRenderer::addText(const ScreenRect& r, const ScreenText& text) {
  if (text.text().empty()) return;
  uint8_t rgba[4];
  toBytes(Vec4(Vec3(text.color), text.color.w * alpha_), rgba);
  if (rgba[3] == 0) return;
  glyphs_.clear();
  layout_.layout(text.text(), {text.fontSize, text.align, text.verticalAlign, text.shrinkToFit},
                 Vec2(r.position), r.size, glyphs_);
  const float cut = Font::kEdgeValue - (text.bold ? kBoldTexels * Font::kValuePerTexel : 0.0f);
  for (const TextLayout::Quad& q : glyphs_)
    addQuad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, r, cut, kModeText, rgba, 0);
}

void OverlayRenderer::addJoystick(const Joystick& stick) {
  // A translucent ring with a lighter centre, and the knob where the stick points.
  const float radius = stick.ringRadius();
  if (!(radius > 0.0f)) return;
  const Vec2 c = stick.ringCenter();
  auto disc = [&](Vec2 at, float r, const uint8_t colour[4]) {
    const uint8_t rgba[4] = {colour[0], colour[1], colour[2],
                             static_cast<uint8_t>(std::lround(colour[3] * alpha_))};  // fading in
    shape_->position = Vec3(at, 0.0f);
    shape_->size = Vec2(2.0f * r);
    addQuad(at.x - r, at.y - r, at.x + r, at.y + r, 0, 0, 0, 0, *shape_, r, kModeColour, rgba, 0);
  };
  static constexpr uint8_t kRim[4] = {255, 255, 255, 90};
  static constexpr uint8_t kInside[4] = {40, 44, 60, 70};
  static constexpr uint8_t kKnob[4] = {250, 250, 252, 220};
  disc(c, radius, kRim);
  disc(c, radius * 0.88f, kInside);
  const float knob = radius * 0.42f;
  disc(c + stick.knob() * (radius - knob), knob, kKnob);
}

void OverlayRenderer::addPlain(const ScreenRect& r, const Vec4& colour) {
  uint8_t rgba[4];
  toBytes(colour, rgba);
  if (rgba[3] == 0) return;
  addQuad(r.position.x - r.size.x * 0.5f, r.position.y - r.size.y * 0.5f, r.position.x + r.size.x * 0.5f,
          r.position.y + r.size.y * 0.5f, 0, 0, 0, 0, r, 0.0f, kModeColour, rgba, 0);
}

void OverlayRenderer::addLabel(const Label& l) {
  ScreenRect& r = labelRect_;
  r.position = Vec3(l.centre, 0.0f);
  r.size = l.size;
  if (l.background.w > 0.0f) addPlain(r, l.background);
  uint8_t rgba[4];
  toBytes(l.colour, rgba);
  glyphs_.clear();
  layout_.layout(l.text, {l.fontSize, l.align, TextVerticalAlign::Middle, false}, l.centre, l.size, glyphs_);
  const float cut = Font::kEdgeValue - (l.bold ? kBoldTexels * Font::kValuePerTexel : 0.0f);
  for (const TextLayout::Quad& q : glyphs_)
    addQuad(q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1, r, cut, kModeText, rgba, 0);
}

void OverlayRenderer::visit(const SceneObject& o) {
  if (!o.activeSelf()) return;
  const float outer = alpha_;
  const double outerButton = buttonShownAt_;
  const double since = now_ - o.shownAt();
  // What shows inside a button after the button itself (a key's preview under a tap) is the
  // press's answer, often gone again within the fade: it shows at once.
  if (since < kFadeSeconds && !(o.shownAt() > buttonShownAt_))
    alpha_ *= static_cast<float>(std::max(0.0, since) / kFadeSeconds);
  if (o.getComponent<Button>()) buttonShownAt_ = o.shownAt();
  if (const ScreenRect* r = o.getComponent<ScreenRect>()) {
    const Button* button = pressed_ ? o.getComponent<Button>() : nullptr;
    shade_ = button && button == pressed_ ? kPressedShade : 1.0f;
    for (const auto& c : o.components()) {
      if (!c->enabled() || c->removed()) continue;
      if (auto* image = dynamic_cast<const ScreenImage*>(c.get()))
        addImage(*r, *image);
      else if (auto* text = dynamic_cast<const ScreenText*>(c.get()))
        addText(*r, *text);
      else if (auto* stick = dynamic_cast<const Joystick*>(c.get()))
        addJoystick(*stick);
    }
    shade_ = 1.0f;
  }
  for (const auto& child : o.children()) visit(*child);
  alpha_ = outer;
  buttonShownAt_ = outerButton;
}

void OverlayRenderer::build(const Engine& engine, const Letterbox& box) {
  pixel_ = 1.0f / box.scale();
  vertices_.clear();
  interiors_.clear();
  batches_.clear();
  quadBatch_.clear();
  now_ = engine.realTime();
  pressed_ = engine.pressedButton();
  alpha_ = 1.0f;
  buttonShownAt_ = kNoButton;
  // A scene loaded while the run goes on comes in from black (not the one it starts with).
  const double sceneShownAt = engine.sceneLoadedAt() > 0.0 ? engine.sceneLoadedAt() : -1e300;
  for (const auto& root : engine.scene().roots()) visit(*root);
  for (const auto& root : engine.keptScene().roots()) visit(*root);
  const double sinceLoad = now_ - sceneShownAt;
  if (sinceLoad < kSceneFadeSeconds) {
    const Vec4 black{0.0f, 0.0f, 0.0f, static_cast<float>(1.0 - std::max(0.0, sinceLoad) / kSceneFadeSeconds)};
    addPlain(whole_, black);
  }
  for (const Label& l : labels_) addLabel(l);
  opaque_.clear();
  for (const Inside& f : interiors_) opaque_.push_back({f.x0, f.y0, f.x1, f.y1});
  if (vertices_.empty() && interiors_.empty()) {
    ordered_.clear();
    keys_.clear();
    findDamage();
    return;
  }

  // Quads in the order of their runs.
  for (Batch& b : batches_) b.quads = 0;
  for (uint32_t batch : quadBatch_) ++batches_[batch].quads;
  for (const Inside& f : interiors_) ++batches_[f.batch].quads;
  size_t first = 0;
  for (Batch& b : batches_) {
    b.firstQuad = first;
    first += b.quads;
    b.quads = 0;
  }
  ordered_.resize(first * 4);
  keys_.resize(first);
  auto key = [](const Batch& b) { return static_cast<uint64_t>(b.kind) | uint64_t{b.texture} << 8; };
  for (size_t q = 0; q < quadBatch_.size(); ++q) {
    Batch& b = batches_[quadBatch_[q]];
    keys_[b.firstQuad + b.quads] = key(b);
    std::copy_n(vertices_.begin() + q * 4, 4, ordered_.begin() + (b.firstQuad + b.quads++) * 4);
  }
  for (const Inside& f : interiors_) {
    Batch& b = batches_[f.batch];
    keys_[b.firstQuad + b.quads] = key(b);
    auto out = ordered_.begin() + (b.firstQuad + b.quads++) * 4;
    for (auto [x, y] : {std::pair{f.x0, f.y0}, std::pair{f.x1, f.y0}, std::pair{f.x1, f.y1},
                        std::pair{f.x0, f.y1}})
      *out++ = {x, y, 0, 0, 0, 0, 0, 0, 0, kModeColour, {f.rgba[0], f.rgba[1], f.rgba[2], f.rgba[3]}};
  }
  findDamage();
  const size_t quads = first;
  ensureIndices(quads);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  if (quads > vboQuads_) {
    vboQuads_ = std::max(quads, vboQuads_ * 2);
    glBufferData(GL_ARRAY_BUFFER, vboQuads_ * 4 * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, ordered_.size() * sizeof(Vertex), ordered_.data());
  glBindVertexArray(0);
}

void OverlayRenderer::findDamage() {
  // Quads compared in drawing order. When some came or went, those between the longest equal
  // start and end of the two frames are matched by content, each after the last matched:
  // where only matched quads lie, the same quads are drawn in the same order.
  damage_ = {1e30f, 1e30f, -1e30f, -1e30f};
  auto grow = [&](const std::vector<Vertex>& v, size_t q) {
    for (size_t k = q * 4; k < q * 4 + 4; ++k) {
      damage_.x0 = std::min(damage_.x0, v[k].x);
      damage_.y0 = std::min(damage_.y0, v[k].y);
      damage_.x1 = std::max(damage_.x1, v[k].x);
      damage_.y1 = std::max(damage_.y1, v[k].y);
    }
  };
  auto same = [&](size_t a, size_t b) {
    return keys_[a] == previousKeys_[b] &&
           std::memcmp(&ordered_[a * 4], &previous_[b * 4], 4 * sizeof(Vertex)) == 0;
  };
  const size_t n = keys_.size(), m = previousKeys_.size();
  if (n == m) {
    for (size_t q = 0; q < n; ++q)
      if (!same(q, q)) {
        grow(ordered_, q);
        grow(previous_, q);
      }
  } else {
    size_t p = 0, e = 0;
    while (p < n && p < m && same(p, p)) ++p;
    while (e < n - p && e < m - p && same(n - 1 - e, m - 1 - e)) ++e;
    auto hash = [](const Vertex* v, uint64_t key) {
      uint64_t h = 1469598103934665603ull ^ key;
      const auto* b = reinterpret_cast<const unsigned char*>(v);
      for (size_t i = 0; i < 4 * sizeof(Vertex); ++i) h = (h ^ b[i]) * 1099511628211ull;
      return h;
    };
    candidates_.clear();
    for (size_t q = p; q < m - e; ++q)
      candidates_.push_back({hash(&previous_[q * 4], previousKeys_[q]), q, false});
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.hash < b.hash || (a.hash == b.hash && a.quad < b.quad); });
    size_t last = p;  // old quads before this one are matched or passed over
    for (size_t q = p; q < n - e; ++q) {
      const uint64_t h = hash(&ordered_[q * 4], keys_[q]);
      auto it = std::lower_bound(candidates_.begin(), candidates_.end(), h,
                                 [](const Candidate& c, uint64_t v) { return c.hash < v; });
      for (; it != candidates_.end() && it->hash == h; ++it)
        if (it->quad >= last && same(q, it->quad)) break;
      if (it != candidates_.end() && it->hash == h) {
        it->matched = true;
        last = it->quad + 1;
      } else {
        grow(ordered_, q);
      }
    }
    for (const Candidate& c : candidates_)
      if (!c.matched) grow(previous_, c.quad);
  }
  previous_ = ordered_;
  previousKeys_ = keys_;
}

void OverlayRenderer::useProjection(const Letterbox& box) {
  const glm::mat4 projection =
      glm::ortho(0.0f, Letterbox::kReferenceWidth, 0.0f, Letterbox::kReferenceHeight);
  for (const auto& p : programs_) {
    glUseProgram(p->id());
    glUniformMatrix4fv(p->uniform("u_projection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform1f(p->uniform("u_pixel"), 1.0f / box.scale());
  }
}

namespace {
// `p` less the boxes, as at most `n` boxes into `out`; how many, or n + 1 when it takes more.
size_t subtract(const ScissorBox& p, std::span<const ScissorBox> boxes, ScissorBox* out, size_t n) {
  size_t count = 1;
  out[0] = p;
  for (const ScissorBox& h : boxes) {
    for (size_t i = 0; i < count;) {
      const ScissorBox f = out[i];
      const ScissorBox c = intersection(f, h);
      if (c.empty()) {
        ++i;
        continue;
      }
      out[i] = out[--count];  // replaced by what is left of it around c
      const ScissorBox rest[4] = {{f.x0, f.y0, f.x1, c.y0}, {f.x0, c.y1, f.x1, f.y1}, {f.x0, c.y0, c.x0, c.y1},
                                  {c.x1, c.y0, f.x1, c.y1}};
      for (const ScissorBox& r : rest) {
        if (r.empty()) continue;
        if (count == n) return n + 1;
        // Pieces go at the end, past those still to be cut by this box; they lie outside it.
        out[count++] = r;
      }
    }
  }
  return count;
}
}  // namespace

void OverlayRenderer::selectQuads(const Letterbox& box, const ReferenceRect& clip,
                                  std::span<const ScissorBox> holes) {
  // A quad is a rectangle from its first corner to its third.
  for (const Batch& b : batches_) {
    parts_.push_back({partIndices_.size() / 6, 0});
    if (!b.overlaps(clip.x0, clip.y0, clip.x1, clip.y1)) continue;
    for (size_t q = b.firstQuad; q < b.firstQuad + b.quads; ++q) {
      const Vertex& a = ordered_[q * 4];
      const Vertex& c = ordered_[q * 4 + 2];
      const ReferenceRect r{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
      if (!(r.x0 < clip.x1 && clip.x0 < r.x1 && r.y0 < clip.y1 && clip.y0 < r.y1)) continue;
      const auto base = static_cast<uint32_t>(q * 4);
      if (!holes.empty()) {
        const ScissorBox p = touchedPixels(box, r);
        if (coveredBy(holes, p)) continue;
        // An inside's colour is flat: it is drawn as the pieces the holes leave of it, cut at
        // whole pixels; its own edges stay where they are, so they paint the same pixels.
        ScissorBox pieces[kMostPieces];
        const size_t n = b.kind == kInterior ? subtract(p, holes, pieces, kMostPieces) : kMostPieces + 1;
        if (n <= kMostPieces) {
          const float s = box.scale();
          for (size_t i = 0; i < n; ++i) {
            const ScissorBox& t = pieces[i];
            const float x0 = t.x0 != p.x0 ? (t.x0 - box.x()) / s : r.x0, x1 = t.x1 != p.x1 ? (t.x1 - box.x()) / s : r.x1;
            const float y0 = t.y0 != p.y0 ? (t.y0 - box.y()) / s : r.y0, y1 = t.y1 != p.y1 ? (t.y1 - box.y()) / s : r.y1;
            const auto first = static_cast<uint32_t>(ordered_.size() + trims_.size());
            for (auto [x, y] : {std::pair{x0, y0}, std::pair{x1, y0}, std::pair{x1, y1}, std::pair{x0, y1}}) {
              Vertex v = a;
              v.x = x;
              v.y = y;
              trims_.push_back(v);
            }
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) partIndices_.push_back(first + k);
            ++parts_.back().quads;
          }
          continue;
        }
      }
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) partIndices_.push_back(base + k);
      ++parts_.back().quads;
    }
  }
}

void OverlayRenderer::draw(const Letterbox& box) {
  if (vertices_.empty() && interiors_.empty()) return;
  parts_.clear();
  for (const Batch& b : batches_) parts_.push_back({b.firstQuad, b.quads});
  useProjection(box);
  glBindVertexArray(vao_);
  drawRuns(parts_.data(), {0.0f, 0.0f, Letterbox::kReferenceWidth, Letterbox::kReferenceHeight});
  glBindVertexArray(0);
}

void OverlayRenderer::draw(const Letterbox& box, std::span<const ScissorBox> clips,
                           std::span<const ScissorBox> holes) {
  if (vertices_.empty() && interiors_.empty()) return;
  // Each part draws only the quads it touches: the software renderer shades every corner of
  // a quad it is given, and sets up each of its triangles, before it looks at the scissor.
  parts_.clear();
  partIndices_.clear();
  trims_.clear();
  for (const ScissorBox& c : clips)
    if (!c.empty()) selectQuads(box, referenceOf(box, c), holes);
  useProjection(box);
  glBindVertexArray(vao_);
  if (!trims_.empty()) {  // after the frame's own quads
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const size_t quads = (ordered_.size() + trims_.size()) / 4;
    if (quads > vboQuads_) {
      vboQuads_ = std::max(quads, vboQuads_ * 2);
      glBufferData(GL_ARRAY_BUFFER, vboQuads_ * 4 * sizeof(Vertex), nullptr, GL_DYNAMIC_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, ordered_.size() * sizeof(Vertex), ordered_.data());
    }
    glBufferSubData(GL_ARRAY_BUFFER, ordered_.size() * sizeof(Vertex), trims_.size() * sizeof(Vertex), trims_.data());
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, partIbo_);
  const size_t quads = partIndices_.size() / 6;
  if (quads > partIboQuads_) {
    partIboQuads_ = std::max(quads, partIboQuads_ * 2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, partIboQuads_ * 6 * sizeof(uint32_t), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, partIndices_.size() * sizeof(uint32_t), partIndices_.data());
  glEnable(GL_SCISSOR_TEST);
  size_t k = 0;
  for (const ScissorBox& c : clips) {
    if (c.empty()) continue;
    glScissor(c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0);
    drawRuns(parts_.data() + k, referenceOf(box, c));
    k += batches_.size();
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);  // the array's own again
  glBindVertexArray(0);
}

void OverlayRenderer::drawRuns(const Part* parts, const ReferenceRect& clip) {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE1);
  int kind = -1;
  for (size_t i = 0; i < batches_.size(); ++i) {
    const Batch& b = batches_[i];
    if (parts[i].quads == 0 || !b.overlaps(clip.x0, clip.y0, clip.x1, clip.y1)) continue;
    if (b.kind != kind) {
      glUseProgram(programs_[b.kind]->id());
      if (kind < 0 || (kind == kInterior) != (b.kind == kInterior)) {
        if (b.kind == kInterior) glDisable(GL_BLEND);
        else glEnable(GL_BLEND);
      }
      kind = b.kind;
    }
    if (b.kind == static_cast<int>(kModeTexture)) glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(parts[i].quads * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(parts[i].firstQuad * 6 * sizeof(uint32_t)));
  }
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_BLEND);
}

}  // namespace ts
