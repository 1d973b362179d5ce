#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/overlay/Joystick.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The player's walk in the chase: the stick walks it forward and turns it on the spot; a
// button or animation event can send it walking to the nearest obstacle. `canMove` is the
// flag the other chase scripts freeze and release the player with.
class Playermove : public SceneScript {
 public:
  static inline Ref<Playermove> Instance;  // recorded when the scene starts

  float forwardSpeed = 5.0f;      // units per second at full forward stick
  float forwardSpeed1 = 5.0f;     // units per second, walking to the nearest obstacle
  Ref<Joystick> joystick;
  float rotationSpeed = 30.0f;    // degrees per second at full sideways stick
  float rotationSpeed1 = 30.0f;   // largest degrees per second, walking to the obstacle
  float stoppingDistance = 0.5f;  // units, horizontal
  Ref<AnimationController> animator;
  bool canMove = true;
  bool Stopmove = false;

  void onSceneStart() override;
  void onPhysicsStep() override;
  void MoveToNearestObstacle();
  void StopMovement();
  static void describe(ClassBinder<Playermove>& d);

 private:
  void stepTowardsObstacle(float dt);

  bool movingTowardsObstacle = false;
  Ref<SceneObject> nearestObstacle;
};

}  // namespace ts
