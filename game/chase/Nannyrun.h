#pragma once
#include "engine/animation/StateCallback.h"

namespace ts {

// On the state of the player's graph that ends a fall: gives the stick back and clears
// the bool "fall".
class Nannyrun : public StateCallback {
 public:
  void onStateEnter(AnimationController& animator) override;
  static void describe(ClassBinder<Nannyrun>&) {}
};

}  // namespace ts
