/*
 * Lets the player move again after PlayerCollider's obstacle fall; the "fall1" of a banana is not
 * touched.
 */
#include "game/chase/Nannyrun.h"

#include "engine/animation/AnimationController.h"
#include "engine/scene/Instance.h"
#include "game/chase/Playermove.h"

namespace ts {

void Nannyrun::onStateEnter(AnimationController& animator) {
  instanceOf(Playermove::Instance).canMove = true;
  animator.setBool("fall", false);
}
TAPSTORY_CLASS(Nannyrun)

}  // namespace ts
