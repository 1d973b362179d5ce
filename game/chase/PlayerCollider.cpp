/*
 * Turns a contact into a fall: the other object's tag picks the branch, which clears canMove on
 * the Playermove instance, raises an animator bool and switches off the object that was hit. The
 * animator is looked up at scene start, so contacts rely on that having run.
 */
#include "game/chase/PlayerCollider.h"

#include "engine/scene/Instance.h"
#include "game/chase/Playermove.h"

namespace ts {

void PlayerCollider::onCreate() { Instance = this; }

void PlayerCollider::onSceneStart() { animator = object().getComponent<AnimationController>(); }

void PlayerCollider::onContactBegin(SceneObject& other) {
  if (other.compareTag("Obstacle")) {
    // Nannyrun sets this back to true and clears "fall" when its state is entered.
    instanceOf(Playermove::Instance).canMove = false;
    animator->setBool("fall", true);
    other.setActive(false);
    pause = true;
  }
  if (other.compareTag("Banana")) {
    Playermove& move = instanceOf(Playermove::Instance);  // before anything changes
    hide(Boyrun);
    hide(Girlrun);
    move.canMove = false;
    animator->setBool("fall1", true);
    other.setActive(false);
  }
}

void PlayerCollider::describe(ClassBinder<PlayerCollider>& d) {
  d.field("pause", &PlayerCollider::pause).optional()
      .field("Boy", &PlayerCollider::Boy)
      .field("Girl", &PlayerCollider::Girl)
      .field("Boyrun", &PlayerCollider::Boyrun)
      .field("Girlrun", &PlayerCollider::Girlrun);
}
TAPSTORY_CLASS(PlayerCollider)

}  // namespace ts
