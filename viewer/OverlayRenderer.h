#pragma once
// OverlayRenderer: draws the screen overlay over the 3D view. ScreenImages (a sprite's
// colour, its PNG texture, rounded corners; filled images cut from the left at their fill
// amount) and ScreenTexts (glyphs of the signed-distance atlas) of objects active in the
// hierarchy, each in its object's ScreenRect, in scene-tree order (the components of one
// object in their order), objects kept across loads last.
//
// A frame's quads go into one vertex buffer in one upload and are drawn in as few calls as
// the textures allow. The buffers keep their size between frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/Font.h"
#include "viewer/Gl.h"
#include "viewer/Letterbox.h"
#include "viewer/ShaderProgram.h"
#include "viewer/TextLayout.h"
#include "viewer/TextureCache.h"

namespace ts {

class Engine;
class SceneObject;
class ScreenImage;
class ScreenRect;
class ScreenText;

class OverlayRenderer {
 public:
  explicit OverlayRenderer(const std::string& fontPath);
  ~OverlayRenderer();
  OverlayRenderer(const OverlayRenderer&) = delete;
  OverlayRenderer& operator=(const OverlayRenderer&) = delete;

  // Draws into the current viewport, which the letterbox describes; blending on, depth off.
  void draw(const Engine& engine, const Letterbox& box);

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
    int kind;  // the mode: index into programs_
    GLuint texture;  // of texture quads
    size_t firstQuad, quads;
  };
  void visit(const SceneObject& o);
  void addImage(const ScreenRect& r, const ScreenImage& image);
  void addText(const ScreenRect& r, const ScreenText& text);
  void addQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               const ScreenRect& r, float radius, float mode, const uint8_t rgba[4],
               GLuint texture);
  void ensureIndices(size_t quads);

  Font font_;
  TextLayout layout_;
  TextureCache textures_;
  std::unique_ptr<ShaderProgram> programs_[3];  // colour, texture, text
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlas_ = 0;
  size_t vboQuads_ = 0, iboQuads_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  std::vector<TextLayout::Quad> glyphs_;
  std::vector<uint32_t> indexScratch_;
};

}  // namespace ts
