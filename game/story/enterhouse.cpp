/*
 * Runs one sequence from the scene start: tweens are started without being awaited, and the waits
 * between them decide when door, walk and scene load follow.
 */
#include "game/story/enterhouse.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void enterhouse::onSceneStart() { start(delay()); }

TimedSequence enterhouse::delay() {
  co_await wait(1);
  tweens().rotate(door, {0, 90, 0}, 1.2f);
  co_await wait(1.2);
  tweens().move(object(), movement->position(), 2);
  object().requireComponent<AnimationController>().setBool("waik", true);
  co_await wait(1.65);  // the walk stops 0.35 s before the move ends
  object().requireComponent<AnimationController>().setBool("waik", false);
  co_await wait(1);
  // 2.65 s have passed since the 2 s move began, so the door closes on a finished walk.
  tweens().rotate(door, {0, 0, 0}, 1.2f);
  co_await wait(1.2);
  engine().scenes().loadScene(SceneIndex::kEnterHouse);
}

void enterhouse::describe(ClassBinder<enterhouse>& d) {
  d.field("door", &enterhouse::door).field("movement", &enterhouse::movement);
}
TAPSTORY_CLASS(enterhouse)

}  // namespace ts
