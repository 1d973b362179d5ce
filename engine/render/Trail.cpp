/*
 * Records a moving object's recent positions in a ring and drops them by age; attaching lists the
 * trail in its scene, through which the engine samples it each frame.
 */
#include "engine/render/Trail.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/runtime/Engine.h"

namespace ts {

void Trail::sample(double now) {
  if (!isActiveAndEnabled()) {
    count_ = 0;
    return;
  }
  // Faded points leave from the old end.
  while (count_ > 0 && now - point(0).at >= time) --count_;
  if (!emitting) return;
  const Vec3 p = object().position();
  if (count_ > 0) {
    // With head_ at 0 the newest point is at (0 + 63) % 64 = 63.
    const Point& newest = points_[(head_ + kMaxPoints - 1) % kMaxPoints];
    if (glm::distance(newest.position, p) < minVertexDistance) return;
  }
  // In a full ring this overwrites the oldest point, and count_ stays at 64.
  points_[head_] = {p, now};
  head_ = (head_ + 1) % kMaxPoints;
  count_ = std::min(count_ + 1, kMaxPoints);
}

void Trail::onAttach() { scene().trails.push(this); }

void Trail::onDetach() { scene().trails.remove(this); }

void Trail::describe(ClassBinder<Trail>& d) {
  d.field("time", &Trail::time).optional()
      .field("width", &Trail::width).optional()
      .field("minVertexDistance", &Trail::minVertexDistance).optional()
      .field("color", &Trail::color).optional()
      .field("emitting", &Trail::emitting).optional();
}
TAPSTORY_CLASS(Trail)

}  // namespace ts
