#pragma once
#include "engine/overlay/Overlay.h"
#include "game/shell/LevelEnding.h"

namespace ts {

// The level controller of the puzzle and mini-game scenes: shows "LEVEL " and the saved
// level number, and a win panel when the scene's wiring (an animation event, a button) calls
// GameWin, or once AddPoint has counted `goal` points; its buttons' Continue and Retry are
// LevelEnding's.
class MiniGameLevel : public LevelEnding {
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
  static void describe(ClassBinder<MiniGameLevel>& d);

 private:
  void showPoints();
  int32_t points_ = 0;
};

}  // namespace ts
