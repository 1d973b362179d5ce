#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// On a character with a controller (bool "waik"): the door opens, the character walks in,
// the door closes, and scene 4 is loaded.
class enterhouse : public SceneScript {
 public:
  Ref<SceneObject> door;
  Ref<SceneObject> movement;  // where the character walks; its position is read

  void onSceneStart() override;
  static void describe(ClassBinder<enterhouse>& d);

 private:
  TimedSequence delay();
};

}  // namespace ts
