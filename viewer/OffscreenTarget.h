#pragma once
// OffscreenTarget: a framebuffer of its own (colour and depth) to render frames into and
// read them back, whatever the window shows or whether it is shown at all (screenshots,
// tests, the benchmark).
#include "viewer/Gl.h"
#include "viewer/Image.h"

namespace ts {

class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  // Draws go here until unbind().
  void bind() const;
  static void unbind();
  GLuint framebuffer() const { return fbo_; }
  // The pixels drawn so far (waits for the GPU).
  void read(Image& out) const;

 private:
  int width_, height_;
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
};

}  // namespace ts
