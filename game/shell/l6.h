#pragma once
#include "engine/animation/AnimationController.h"
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 6, which the boyfriend can also lose (BoyfriendHandler) until the winning answer.
class l6 : public ChatLevel {
 public:
  Ref<AnimationController> animator;  // plays "GettingUp" at the start
  Ref<AnimationController> cam;
  // Set by the winning answer; never cleared in the scene. Only BoyfriendHandler's loss
  // looks at it, not GameOver.
  bool win = false;

  l6() : ChatLevel(&ts::MobileHandler::Buttons3) {}
  void onSceneStart() override;
  void Chat1();
  static void describe(ClassBinder<l6>& d);

 private:
  TimedSequence GameWinCo() override;
  TimedSequence Chat1Co();
};

}  // namespace ts
