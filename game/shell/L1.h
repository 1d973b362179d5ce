#pragma once
#include "engine/animation/AnimationController.h"
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 1: the first reply group shows 1.5 s after the start.
class L1 : public ChatLevel {
 public:
  Ref<AnimationController> cam;

  L1() : ChatLevel(&ts::MobileHandler::Buttons1) {}
  void onSceneStart() override;
  void Chat1();
  static void describe(ClassBinder<L1>& d);

 private:
  TimedSequence On1Button();
  TimedSequence GameWinCo() override;
  TimedSequence Chat1Co();
};

}  // namespace ts
