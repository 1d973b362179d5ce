#pragma once
// OverlayRenderer: draws the screen overlay over the 3D view. ScreenImages (a sprite's
// colour, its PNG texture, rounded corners; filled images cut from the left at their fill
// amount) and ScreenTexts (glyphs of the signed-distance atlas) of objects active in the
// hierarchy, each in its object's ScreenRect, in scene-tree order (the components of one
// object in their order), objects kept across loads last.
//
// A frame's quads go into one vertex buffer in one upload and are drawn in as few calls as
// the textures allow. The buffers keep their size between frames.
//
// The overlay draws over the 3D scene in tree order with no depth buffer. The opaque insides
// of colour images draw unblended, so that the software renderer, seeing a tile of the screen
// wholly covered by one, drops all that was drawn there before (the room behind the phone,
// the phone's body under its screen) and fills the tile without blending; each inside is cut
// out of the insides behind it, and only the corners and edges around it blend.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/overlay/Overlay.h"
#include "engine/overlay/TextAlign.h"
#include "viewer/CoverStrips.h"
#include "viewer/Font.h"
#include "viewer/Gl.h"
#include "viewer/Letterbox.h"
#include "viewer/ReferenceRect.h"
#include "viewer/ShaderProgram.h"
#include "viewer/TextLayout.h"
#include "viewer/TextureCache.h"

namespace ts {

class Button;
class Engine;
class SceneObject;
class ScreenImage;
class ScreenRect;
class ScreenText;
class Joystick;

class OverlayRenderer {
 public:
  explicit OverlayRenderer(const std::string& fontPath);
  ~OverlayRenderer();
  OverlayRenderer(const OverlayRenderer&) = delete;
  OverlayRenderer& operator=(const OverlayRenderer&) = delete;

  // Collects this frame's quads for the letterbox's scale and uploads them.
  void build(const Engine& engine, const Letterbox& box);
  // Into the current viewport, which the letterbox describes, over what it holds.
  void draw(const Letterbox& box);
  // The same inside these scissor boxes alone (framebuffer pixels; empty ones are passed
  // over), each drawing only the quads that reach into it, less those all of whose pixels lie
  // inside one of `holes` (which the caller fills otherwise). The scissor test is left on.
  void draw(const Letterbox& box, std::span<const ScissorBox> parts, std::span<const ScissorBox> holes = {});
  // Of the last build: the box around all that it draws differently from the build before
  // (empty when nothing), and the opaque rectangles it paints, which do not overlap (each
  // quad of one colour, drawn unblended: what it paints hides all drawn before).
  const ReferenceRect& damage() const { return damage_; }
  const std::vector<ReferenceRect>& opaque() const { return opaque_; }

  // Text drawn over the scene by the viewer itself (the pause screen, frame statistics), in
  // reference pixels; kept until replaced. An empty list draws none.
  struct Label {
    std::string text;
    Vec2 centre, size;
    float fontSize = 40.0f;
    Vec4 colour{1.0f};
    Vec4 background{0.0f};  // behind the rectangle; clear for none
    TextAlign align = TextAlign::Center;
    bool bold = false;
  };
  std::vector<Label>& labels() { return labels_; }

  // Of the last draw.
  size_t quadCount() const { return vertices_.size() / 4; }
  size_t drawCalls() const { return batches_.size(); }

 private:
  struct Vertex {
    float x, y;  // reference pixels
    float u, v;  // texture or atlas
    float lx, ly;  // offset from the rectangle's centre, pixels
    float hw, hh;  // half size of the rectangle
    float radius, mode;  // corner radius; 0 colour, 1 texture, 2 text
    uint8_t rgba[4];
  };
  struct Batch {
    int kind;  // the mode, or kInterior: index into programs_
    GLuint texture;  // of texture quads
    size_t firstQuad, quads;
    float x0, y0, x1, y1;  // the bounds of its quads
    bool overlaps(float a0, float b0, float a1, float b1) const {
      return a0 < x1 && x0 < a1 && b0 < y1 && y0 < b1;
    }
  };
  struct Part {  // the quads of a run that one part of the screen draws
    size_t firstQuad, quads;
  };
  struct Inside {  // an opaque rectangle, drawn unblended in the run it was put in
    float x0, y0, x1, y1;
    uint8_t rgba[4];
    uint32_t batch;
  };
  void visit(const SceneObject& o);
  void addInside(float x0, float y0, float x1, float y1, const uint8_t rgba[4]);
  size_t runFor(int kind, GLuint texture, float x0, float y0, float x1, float y1);
  void addImage(const ScreenRect& r, const ScreenImage& image);
  void addText(const ScreenRect& r, const ScreenText& text);
  void addJoystick(const Joystick& stick);
  void addPlain(const ScreenRect& r, const Vec4& colour);
  void addLabel(const Label& label);
  void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               const ScreenRect& r, float radius, float mode, const uint8_t rgba[4],
               GLuint texture);
  void ensureIndices(size_t quads);
  // The quads of each run that reach into `clip`, appended to parts_ and partIndices_.
  void selectQuads(const Letterbox& box, const ReferenceRect& clip, std::span<const ScissorBox> holes);
  void drawRuns(const Part* parts, const ReferenceRect& clip);
  void findDamage();
  void useProjection(const Letterbox& box);

  static constexpr int kInterior = 3;

  Font font_;
  TextLayout layout_;
  TextureCache textures_;
  std::unique_ptr<ShaderProgram> programs_[4];  // colour, texture, text, interior
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
  size_t vboQuads_ = 0, iboQuads_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Inside> interiors_;  // disjoint: each cut by those nearer
  std::vector<uint32_t> quadBatch_;  // the run of each quad of vertices_
  std::vector<Vertex> ordered_;  // what is uploaded: the quads of each run, runs in order
  std::vector<uint64_t> keys_;  // the kind and texture of each quad of ordered_
  std::vector<Vertex> previous_;  // ordered_ and keys_ of the build before
  std::vector<uint64_t> previousKeys_;
  struct Candidate {  // a quad of the build before, for matching by content
    uint64_t hash;
    size_t quad;
    bool matched;
  };
  std::vector<Candidate> candidates_;
  ReferenceRect damage_{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<ReferenceRect> opaque_;
  float pixel_ = 1.0f;  // reference pixels per framebuffer pixel
  std::vector<Batch> batches_;
  std::vector<Part> parts_;  // for each part of the screen drawn, one a run
  std::vector<uint32_t> partIndices_;
  std::vector<Vertex> trims_;  // insides cut down to what the holes leave, after ordered_
  GLuint partIbo_ = 0;
  size_t partIboQuads_ = 0;
  std::vector<TextLayout::Quad> glyphs_;
  std::vector<uint32_t> indexScratch_;
  std::unique_ptr<ScreenRect> shape_;  // the rectangle of a drawn shape that has none
  // Transitions and the pressed state, for the frame being built.
  double now_ = 0.0;
  float alpha_ = 1.0f, shade_ = 1.0f;
  double buttonShownAt_ = 0.0;  // of the nearest button above the object being visited
  const Button* pressed_ = nullptr;
  ScreenRect whole_;  // the reference screen
  ScreenRect labelRect_;
  std::vector<Label> labels_;
};

}  // namespace ts
