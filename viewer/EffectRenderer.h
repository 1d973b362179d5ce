#pragma once
// EffectRenderer: the translucent effects after the scene's meshes — particle bursts as
// point sprites computed on the GPU (one draw per burst, no buffer per particle)
// and trails as ribbons facing the camera, fading towards their oldest point. Depth is
// tested against the meshes but not written, so effects never hide one another.
#include <array>
#include <cstddef>
#include <glm/mat4x4.hpp>
#include <vector>

#include "viewer/CoverStrips.h"
#include "viewer/Gl.h"
#include "viewer/ShaderProgram.h"

namespace ts {

class Engine;
class Camera;
class Particles;

class EffectRenderer {
 public:
  EffectRenderer();
  ~EffectRenderer();
  EffectRenderer(const EffectRenderer&) = delete;
  EffectRenderer& operator=(const EffectRenderer&) = delete;

  // Into the current viewport of this many pixels, after the scene's meshes; with `strips`,
  // only inside those scissor boxes (the scissor box is left as it was).
  void draw(const Engine& engine, int width, int height, const std::array<ScissorBox, 4>* strips = nullptr);
  // Whether draw would draw anything: a playing burst or a trail of two points or more.
  static bool pending(const Engine& engine);
  size_t drawCalls() const { return drawCalls_; }
  // Particles and ribbon points drawn in the last frame.
  size_t particlesDrawn() const { return particles_; }
  size_t trailPointsDrawn() const { return trailPoints_; }

 private:
  struct RibbonVertex {
    float x, y, z, alpha;
  };

  // Screen boxes in framebuffer pixels, to skip the strips an effect does not reach.
  struct Box {
    float x0, y0, x1, y1;
    bool meets(const ScissorBox& s) const { return x0 < s.x1 && x1 > s.x0 && y0 < s.y1 && y1 > s.y0; }
  };
  struct Burst {
    const Particles* particles;
    GLsizei count;
    float life;  // how much of its lifetime has passed, 0 to 1
    float alpha;  // the colour's alpha with the burst's fade
    Box box;
  };

  void collectBurst(const Particles& p, const glm::mat4& viewProj, float pixelsPerUnit, const int viewport[4]);
  void issue(const glm::mat4& viewProj, float pixelsPerUnit, const ScissorBox* strip);

  ShaderProgram particleProgram_;
  ShaderProgram trailProgram_;
  GLint pViewProj_, pOrigin_, pSeed_, pAge_, pSpeed_, pGravity_, pSize_, pColor_, pLife_,
      pPixels_;
  GLint tViewProj_, tColor_;
  GLuint emptyVao_ = 0;
  GLuint ribbonVao_ = 0, ribbonVbo_ = 0;
  size_t ribbonCapacity_ = 0;  // vertices the buffer holds
  // All kept between frames, so that a frame allocates nothing once they have grown.
  std::vector<RibbonVertex> ribbon_;
  struct Strip {
    GLint first;
    GLsizei count;
    const float* color;
    Box box;
  };
  std::vector<Strip> strips_;
  std::vector<Burst> bursts_;
  size_t drawCalls_ = 0, particles_ = 0, trailPoints_ = 0;
};

}  // namespace ts
