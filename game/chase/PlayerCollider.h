#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The player's falls: running into an "Obstacle" or a "Banana" freezes the player and plays
// a fall; an obstacle also raises `pause`, which the patrolling guard waits for.
class PlayerCollider : public SceneScript {
 public:
  static inline Ref<PlayerCollider> Instance;  // recorded on creation

  bool pause = false;  // raised by an obstacle contact; cleared by the guard's pause
  Ref<SceneObject> Boy;
  Ref<SceneObject> Girl;
  Ref<SceneObject> Boyrun;
  Ref<SceneObject> Girlrun;

  void onCreate() override;
  void onSceneStart() override;
  void onContactBegin(SceneObject& other) override;
  static void describe(ClassBinder<PlayerCollider>& d);

 private:
  Ref<AnimationController> animator;  // the controller on the same object
};

}  // namespace ts
