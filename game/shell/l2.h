#pragma once
#include "engine/animation/AnimationController.h"
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 2: the girl gets up at the start; the winning answer of reply group 3 plays the tab change.
class l2 : public ChatLevel {
 public:
  Ref<AnimationController> cam;

  l2() : ChatLevel(&ts::MobileHandler::Buttons3) {}
  void onSceneStart() override;
  void OnHideMid();
  static void describe(ClassBinder<l2>& d);

 private:
  TimedSequence GameWinCo() override;
  TimedSequence OnHideMidCo();
};

}  // namespace ts
