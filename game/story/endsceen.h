#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The end scene: 2.3 s after the start, sets "allow" and cuts to `cam2`. It loads nothing.
class endsceen : public SceneScript {
 public:
  Ref<AnimationController> anim;  // bool "allow"
  Ref<SceneObject> nanny;         // not read
  Ref<SceneObject> cam2;

  void onSceneStart() override;
  static void describe(ClassBinder<endsceen>& d);

 private:
  TimedSequence delay();
};

}  // namespace ts
