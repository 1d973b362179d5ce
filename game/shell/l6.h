#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "game/phone/MobileHandler.h"

namespace ts {

// Level controller of chat level 6, which the boyfriend can also lose (BoyfriendHandler) until the winning answer.
class l6 : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<SceneObject> looseOb;
  Ref<ts::MobileHandler> MobileHandler;
  int32_t sno = 0;
  Ref<AnimationController> animator;  // plays "GettingUp" at the start
  int32_t lc = 0;
  Ref<ScreenText> leveltxt;
  Ref<AnimationController> cam;
  bool win = false;  // set by the winning answer; never cleared in the scene
  void onSceneStart() override;
  void GameWin();
  void GameOver();
  void Continue();
  void Retry();
  void Chat1();
  static void describe(ClassBinder<l6>& d);

 private:
  TimedSequence GameWinCo();
  TimedSequence Chat1Co();
};

}  // namespace ts
