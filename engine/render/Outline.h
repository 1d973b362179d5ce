#pragma once
// Outline: while enabled (on an object active in the hierarchy), the viewer draws an
// outline of `color`, `width` pixels wide, around the meshes of its object and of the
// objects below it. Enabling and disabling is the highlight; nothing else changes.
//
// bounce(): a tween sequence on the object's local scale, started at once and not kept:
// from its scale s at the call to s * scaleFactor (each axis) over `duration` seconds, then
// back to s over `duration` seconds. A bounce during a bounce takes the enlarged scale as
// its base and returns to it.
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Outline : public Component {
 public:
  Vec4 color{1.0f, 0.85f, 0.2f, 1.0f};
  float width = 6.0f;        // screen pixels of the 1080 x 1920 reference screen
  float scaleFactor = 1.2f;  // of each axis of the local scale, at the top of a bounce
  float duration = 0.2f;     // seconds of each half of a bounce

  void bounce();
  static void describe(ClassBinder<Outline>& d);
};

}  // namespace ts
