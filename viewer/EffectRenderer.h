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

  void issue(const glm::mat4& viewProj, const glm::mat4& projection, int height);

  ShaderProgram particleProgram_;
  ShaderProgram trailProgram_;
  GLint pViewProj_, pOrigin_, pSeed_, pAge_, pSpeed_, pGravity_, pSize_, pColor_, pLifetime_,
      pPixels_;
  GLint tViewProj_, tColor_;
  GLuint emptyVao_ = 0;
  GLuint ribbonVao_ = 0, ribbonVbo_ = 0;
  size_t ribbonCapacity_ = 0;  // vertices the buffer holds
  std::vector<RibbonVertex> ribbon_;  // kept between frames
  struct Strip {
    GLint first;
    GLsizei count;
    const float* color;
  };
  std::vector<Strip> strips_;
  std::vector<const Particles*> bursts_;
  size_t drawCalls_ = 0, particles_ = 0, trailPoints_ = 0;
};

}  // namespace ts
