#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "game/phone/MobileHandler.h"

namespace ts {

// Level controller of chat level 4: the longest win, with the second tab change and bubble 5.
class l4 : public SceneScript {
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
  void OnHideMid();
  static void describe(ClassBinder<l4>& d);

 private:
  TimedSequence GameWinCo();
  TimedSequence OnHideMidCo();
};

}  // namespace ts
