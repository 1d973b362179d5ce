#pragma once
// DebugLines: lines drawn over the scene in development builds, for one frame.
//
// On in Debug builds and with the --debug-lines flag; off otherwise, where line() costs a
// test and nothing else. The engine clears the list at the start of each frame; the viewer
// draws what the frame added.
#include <vector>

#include "engine/core/Math.h"

namespace ts {

class DebugLines {
 public:
  struct Line {
    Vec3 from, to;  // world
    Vec4 color;
  };

  bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  void line(Vec3 from, Vec3 to, Vec4 color) {
    if (enabled_) lines_.push_back({from, to, color});
  }
  void ray(Vec3 origin, Vec3 direction, Vec4 color) { line(origin, origin + direction, color); }
  const std::vector<Line>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
#ifdef NDEBUG
  bool enabled_ = false;
#else
  bool enabled_ = true;
#endif
  std::vector<Line> lines_;
};

}  // namespace ts
