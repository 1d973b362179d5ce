/*
 * Moves the level number and scene index between the store and the level controllers, and
 * arbitrates between the win and lose panels.
 */
#include "game/shell/LevelProgress.h"

#include <cstdint>
#include <string>

#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void LevelProgress::begin(Engine& engine, int32_t& lc, ScreenText& leveltxt, int32_t& sno) {
  lc = engine.store().getInt("LNo", 1);
  leveltxt.setText("LEVEL " + std::to_string(lc));
  sno = engine.store().getInt("ScNo", 1);
}

void LevelProgress::advance(Engine& engine, int32_t& sno, int32_t& lc) {
  int32_t n = engine.scenes().sceneCount();
  // With 10 scenes, 8 leads to 9 and 9 wraps to 1; the wrap skips the boot scene at 0.
  int32_t next = sno < n - 1 ? sno + 1 : SceneIndex::kStoryStart;
  sno = next;
  // No upper limit: it keeps counting when the index wraps to 1 (held at the largest value
  // rather than overflowing).
  if (lc < INT32_MAX) lc = lc + 1;
  // Both keys are written before the load, so the next scene's begin reads the new values.
  engine.store().setInt("LNo", lc);
  engine.store().setInt("ScNo", sno);
  engine.scenes().loadScene(sno);
}

bool LevelProgress::decided(const Ref<SceneObject>& winOb, const Ref<SceneObject>& looseOb) {
  return winOb->activeSelf() || looseOb->activeSelf();
}

void LevelProgress::showWin(const Ref<SceneObject>& winOb, const Ref<SceneObject>& looseOb) {
  // The level can be lost during a win sequence's waits, hence the check at the end.
  if (!looseOb->activeSelf()) show(winOb);
}

}  // namespace ts
