#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"
#include "game/phone/MobileHandler.h"

namespace ts {

// Level controller of chat level 3: the answer of reply group 2 wins at once, 1 s to the panel.
class l3 : public SceneScript {
 public:
  Ref<SceneObject> winOb;
  Ref<SceneObject> looseOb;
  Ref<ts::MobileHandler> MobileHandler;
  int32_t sno = 0;
  int32_t lc = 0;
  Ref<ScreenText> leveltxt;
  void onSceneStart() override;
  void GameWin();
  void GameOver();
  void Continue();
  void Retry();
  void Chat1();
  static void describe(ClassBinder<l3>& d);

 private:
  TimedSequence GameWinCo();
};

}  // namespace ts
