#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"
#include "game/shell/l6.h"

namespace ts {

// Level 6's second way to lose: the scene calls GameOver (a control or animation event),
// which loses the level unless the winning answer came first.
class BoyfriendHandler : public SceneScript {
 public:
  static inline Ref<BoyfriendHandler> IN;  // recorded at scene start; nothing reads it

  Ref<AnimationController> animator;
  Ref<SceneObject> p1;
  Ref<SceneObject> p2;
  Ref<l6> le6;

  void onSceneStart() override { IN = this; }
  void GameOver();
  static void describe(ClassBinder<BoyfriendHandler>& d);
};

}  // namespace ts
