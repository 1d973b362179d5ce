#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

// Makes its object jump to `target` and turn to the target's rotation, on request (a
// control or an animation event calls JumpToTargetPosition).
class JumpToTarget : public SceneScript {
 public:
  Ref<SceneObject> target;  // the landing spot; without one a request does nothing
  float jumpPower = 3;      // height of each hop, world units
  int32_t numJumps = 1;     // hops
  float duration = 2;       // seconds for the jump and for the turn

  void JumpToTargetPosition();
  static void describe(ClassBinder<JumpToTarget>& d);
};

}  // namespace ts
