#pragma once
#include "engine/animation/AnimationController.h"
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 4: the longest win, with the second tab change and bubble 5.
class l4 : public ChatLevel {
 public:
  Ref<AnimationController> cam;

  l4() : ChatLevel(&ts::MobileHandler::Buttons3) {}
  void onSceneStart() override;
  void OnHideMid();
  static void describe(ClassBinder<l4>& d);

 private:
  TimedSequence GameWinCo() override;
  TimedSequence OnHideMidCo();
};

}  // namespace ts
