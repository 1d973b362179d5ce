#pragma once
// Trail: a fading ribbon drawn behind its moving object.
//
// While the component is enabled and its object active, the object's world position is
// sampled once a frame, after the animation phase (so tweens, clips and scripts have all
// moved it); a point lives `time` scaled seconds and fades out on the way. `emitting` false
// stops new points while the old ones fade. Disabling the component clears the ribbon; it
// starts afresh at the next enable. The points live in a fixed ring: no allocation per frame.
#include <array>
#include <cstdint>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Trail : public Component {
 public:
  float time = 0.35f;  // scaled seconds a point of the ribbon lasts
  float width = 0.25f;  // world units, at the newest point; it narrows towards the oldest
  float minVertexDistance = 0.05f;  // world units between recorded points
  Vec4 color{1.0f, 1.0f, 1.0f, 0.9f};
  bool emitting = true;

  static constexpr int kMaxPoints = 64;
  struct Point {
    Vec3 position;
    double at;  // scheduler timeline, scaled seconds
  };

  // Points from the oldest to the newest that have not faded by `now` (timeline seconds).
  int pointCount() const { return count_; }
  const Point& point(int i) const { return points_[(head_ + kMaxPoints - count_ + i) % kMaxPoints]; }
  // Drops every point.
  void clear() { count_ = 0; }

  // Called by the engine once a frame (phase 8, after the animators).
  void sample(double now);

  void onAttach() override;
  void onDetach() override;
  static void describe(ClassBinder<Trail>& d);

 private:
  std::array<Point, kMaxPoints> points_{};
  int head_ = 0;  // where the next point goes
  int count_ = 0;
};

}  // namespace ts
