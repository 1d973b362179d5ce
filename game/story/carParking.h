#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// On the car: it drives to `end`; on arrival the mother shows, and 5 s later her walking
// double goes to the stairs before scene 3 is loaded.
class carParking : public SceneScript {
 public:
  Ref<AnimationController> anim;  // enabled when the car has arrived
  Ref<SceneObject> mom;
  Ref<SceneObject> end;           // the parking spot
  Ref<SceneObject> STARES;        // where the double walks to
  Ref<SceneObject> door;          // not read
  Ref<SceneObject> dummy;         // the mother's double, with a controller (bool "WALK")
  Ref<SceneObject> dooropner;     // not read
  Ref<SceneObject> dor;           // not read

  void onSceneStart() override;
  static void describe(ClassBinder<carParking>& d);

 private:
  TimedSequence delay();
};

}  // namespace ts
