/*
 * One timed sequence, started with the scene, does all the spawning and ends once maxdrop reaches
 * 2.
 */
#include "game/minigames/Baby.h"

#include "engine/runtime/Engine.h"

namespace ts {

void Baby::onSceneStart() { start(drop()); }

TimedSequence Baby::drop() {
  while (maxdrop <= 1) {
    co_await wait(timeInterval);
    scene().instantiate(itemTemplates[currentIndex], spawnPoint->position(), spawnPoint->rotation());
    maxdrop += 1;
    // From the default 5, the drops come 5 s and 5 + 12 = 17 s after the start.
    timeInterval += 7;
    // Wraps, so a single template serves both drops.
    currentIndex = (currentIndex + 1) % static_cast<int32_t>(itemTemplates.size());
  }
}

void Baby::describe(ClassBinder<Baby>& d) {
  d.field("itemTemplates", &Baby::itemTemplates)
      .field("timeInterval", &Baby::timeInterval).optional().atLeast(0)
      .field("spawnPoint", &Baby::spawnPoint);
}
TAPSTORY_CLASS(Baby)

}  // namespace ts
