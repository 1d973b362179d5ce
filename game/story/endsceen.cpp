/*
 * Starts one sequence with the scene; after a wait it sets the controller's bool and shows the
 * second camera object.
 */
#include "game/story/endsceen.h"

namespace ts {

void endsceen::onSceneStart() { start(delay()); }

TimedSequence endsceen::delay() {
  co_await wait(2.3);
  anim->setBool("allow", true);
  show(cam2);
}

void endsceen::describe(ClassBinder<endsceen>& d) {
  d.field("anim", &endsceen::anim)
      .field("nanny", &endsceen::nanny).optional()
      .field("cam2", &endsceen::cam2);
}
TAPSTORY_CLASS(endsceen)

}  // namespace ts
