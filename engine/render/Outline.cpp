/*
 * Plays the scale bounce and binds the outline's settings, with bounce exposed as an operation.
 */
#include "engine/render/Outline.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"

namespace ts {

// Both targets are absolute, computed from one reading of the scale: at 1 and factor 1.2 it goes
// to 1.2, then 1.
void Outline::bounce() {
  SceneObject& o = object();
  Vec3 s = o.localScale();
  scene().tweens().by(this).sequence().scale(o, s * scaleFactor, duration).scale(o, s, duration);
}

void Outline::describe(ClassBinder<Outline>& d) {
  d.field("color", &Outline::color)
      .optional()
      .field("width", &Outline::width)
      .optional()
      .atLeast(0)
      .field("scaleFactor", &Outline::scaleFactor)
      .optional()
      .field("duration", &Outline::duration)
      .optional()
      .atLeast(0)
      .op("bounce", &Outline::bounce);
}
TAPSTORY_CLASS(Outline)

}  // namespace ts
