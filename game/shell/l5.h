/*
 * Declares a chat level that adds a camera and one answer to ChatLevel.
 */
#pragma once
#include "engine/animation/AnimationController.h"
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 5.
class l5 : public ChatLevel {
 public:
  Ref<AnimationController> cam;

  // ts:: is needed to name the type, because plain MobileHandler is the object in the methods.
  l5() : ChatLevel(&ts::MobileHandler::Buttons1) {}
  void Chat1();
  static void describe(ClassBinder<l5>& d);

 private:
  TimedSequence GameWinCo() override;
  TimedSequence Chat1Co();
};

}  // namespace ts
