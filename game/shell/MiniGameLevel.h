#pragma once
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The level controller of the puzzle and mini-game scenes: shows "LEVEL " and the saved
// level number, and a win panel when the scene's wiring (an animation event, a button) calls
// GameWin. Continue advances from this scene's own index, not from a stored one, so a scene
// reached by a fixed load continues to the scene after it.
class MiniGameLevel : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<ScreenText> leveltxt;  // optional
  float winDelay = 1.5f;  // scaled seconds from GameWin to the panel
  int32_t sno = 0;
  int32_t lc = 0;

  void onSceneStart() override;
  void GameWin();
  void Continue();
  void Retry();
  static void describe(ClassBinder<MiniGameLevel>& d);

 private:
  TimedSequence GameWinCo();
  bool won_ = false;
};

}  // namespace ts
