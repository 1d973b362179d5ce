/*
 * Plays the car's arrival as one chain of tweens and waits: the drive's completion starts the
 * sequence, which swaps the mother for her double, walks the double away and then loads a scene.
 */
#include "game/story/carParking.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void carParking::onSceneStart() {
  tweens().move(object(), end->position(), 2).onComplete([this] {
    anim->setEnabled(true);
    show(mom);
    start(delay());
  });
}

TimedSequence carParking::delay() {
  co_await wait(5);
  hide(mom);
  show(dummy);
  dummy->requireComponent<AnimationController>().setBool("WALK", true);
  tweens().lookAt(dummy, STARES->position(), 0.3f);
  tweens().move(dummy, STARES->position(), 2);
  // The walk flag drops 0.4 s before the 2 s move ends; the 0.8 s after it lets the move finish
  // before the scene changes.
  co_await wait(1.6);
  dummy->requireComponent<AnimationController>().setBool("WALK", false);
  co_await wait(0.8);
  engine().scenes().loadScene(SceneIndex::kCarParking);
}

void carParking::describe(ClassBinder<carParking>& d) {
  d.field("anim", &carParking::anim)
      .field("mom", &carParking::mom)
      .field("end", &carParking::end)
      .field("STARES", &carParking::STARES)
      .field("door", &carParking::door).optional()
      .field("dummy", &carParking::dummy)
      .field("dooropner", &carParking::dooropner).optional()
      .field("dor", &carParking::dor).optional();
}
TAPSTORY_CLASS(carParking)

}  // namespace ts
