/*
 * Ends a level once: a flag lets the first ending through, a sequence shows its panel after the
 * delay, and both exits load a scene.
 */
#include "game/shell/LevelEnding.h"

#include <cstdint>

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

bool LevelEnding::end(Ref<SceneObject> panel, float delay) {
  if (ended_) return false;
  // Set before the wait, so a second ending during the delay is refused too.
  ended_ = true;
  start(showAfter(std::move(panel), delay));
  return true;
}

TimedSequence LevelEnding::showAfter(Ref<SceneObject> panel, float delay) {
  co_await wait(delay);
  show(panel);
}

void LevelEnding::Continue() {
  int32_t sno = scene().index();
  int32_t lc = engine().store().getInt("LNo", 1);
  // advance also writes to sno and lc; these are locals, so only the store keeps the result.
  LevelProgress::advance(engine(), sno, lc);
}

void LevelEnding::Retry() { engine().scenes().loadScene(scene().index()); }

}  // namespace ts
