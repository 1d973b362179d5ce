#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "game/phone/MobileHandler.h"

namespace ts {

// Level controller of chat level 1: the first reply group shows 1.5 s after the start.
class L1 : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<SceneObject> looseOb;
  Ref<ts::MobileHandler> MobileHandler;
  int32_t sno = 0;
  int32_t lc = 0;
  Ref<ScreenText> leveltxt;
  Ref<AnimationController> cam;

  void onSceneStart() override;
  void GameWin();
  void GameOver();
  void Continue();
  void Retry();
  void Chat1();
  static void describe(ClassBinder<L1>& d);

 private:
  TimedSequence On1Button();
  TimedSequence GameWinCo();
  TimedSequence Chat1Co();
};

}  // namespace ts
