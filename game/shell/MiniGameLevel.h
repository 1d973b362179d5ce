#pragma once
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The level controller of the puzzle and mini-game scenes: shows "LEVEL " and the saved
// level number, and a win panel when the scene's wiring (an animation event, a button) calls
// GameWin, or once AddPoint has counted `goal` points. Continue advances from this scene's own index, not from a stored one, so a scene
// reached by a fixed load continues to the scene after it.
class MiniGameLevel : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<ScreenText> leveltxt;  // optional
  float winDelay = 1.5f;  // scaled seconds from GameWin to the panel
  int32_t goal = 0;  // points that win the level (AddPoint); 0: points do not win
  Ref<ScreenText> scoretxt;  // optional: shows the points
  int32_t sno = 0;
  int32_t lc = 0;

  void onSceneStart() override;
  void GameWin();
  // One more point (a slice, a catch); the goal's point calls GameWin.
  void AddPoint();
  int32_t points() const { return points_; }
  void Continue();
  void Retry();
  static void describe(ClassBinder<MiniGameLevel>& d);

 private:
  TimedSequence GameWinCo();
  void showPoints();
  bool won_ = false;
  int32_t points_ = 0;
};

}  // namespace ts
