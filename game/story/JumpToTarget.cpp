#include "game/story/JumpToTarget.h"

namespace ts {

void JumpToTarget::JumpToTargetPosition() {
  if (!target) return;
  // Tweens of an earlier request go on; both pairs end on the target.
  tweens().jump(object(), target->position(), jumpPower, numJumps, duration);
  tweens().rotateTo(object(), target->rotation(), duration);
}

void JumpToTarget::describe(ClassBinder<JumpToTarget>& d) {
  d.field("target", &JumpToTarget::target).optional()
      .field("jumpPower", &JumpToTarget::jumpPower).optional()
      .field("numJumps", &JumpToTarget::numJumps).optional().atLeast(0)
      .field("duration", &JumpToTarget::duration).optional().atLeast(0)
      .op("JumpToTargetPosition", &JumpToTarget::JumpToTargetPosition);
}
TAPSTORY_CLASS(JumpToTarget)

}  // namespace ts
