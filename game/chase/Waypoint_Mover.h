#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/core/List.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The guard's patrol: walks its waypoints in a loop and, when the player trips over an
// obstacle, stops, laughs and faces the player for `pauseDuration` seconds.
class Waypoint_Mover : public SceneScript {
 public:
  List<Ref<SceneObject>> waypoints;
  float speed = 5.0f;          // units per second
  float rotationSpeed = 5.0f;  // fraction of the remaining turn per second
  Ref<AnimationController> animator;  // replaced by the controller on its object at start
  float pauseDuration = 3.0f;  // seconds

  void onSceneStart() override;
  void onFrame() override;
  static void describe(ClassBinder<Waypoint_Mover>& d);

 private:
  void walk(float dt);
  TimedSequence PauseCo();

  int32_t currentWaypointIndex = 0;
  Quat originalLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool isPaused = false;
};

}  // namespace ts
