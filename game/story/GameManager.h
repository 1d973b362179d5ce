#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/core/List.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The opening house scene. Two timelines share the scaled clock: the sequence `onstart`,
// started on creation, and a chain of eleven tween completions that its step 6 sets off.
// Twice the scene freezes the global time scale until the player's control calls `allow`;
// the last link of the chain loads scene 1.
class GameManager : public SceneScript {
 public:
  static inline Ref<GameManager> Instance;

  Ref<AnimationController> nanny;      // bools "once", "thro", "calling", "exite"
  Ref<AnimationController> mom;        // bools "ONCE", "taken", "walk"; her object is moved
  Ref<AnimationController> boyfriend;  // bool "waik"; his object is shown and moved
  Ref<AnimationController> door;       // only its object is used: turned on its hinge
  Ref<SceneObject> momPaper;
  Ref<SceneObject> nannyPaper;         // carries a body, kinematic until the paper falls
  Ref<SceneObject> mobile;
  Ref<SceneObject> end;                // not read
  Ref<SceneObject> ui;                 // panel of the second freeze
  Ref<SceneObject> ui1;                // panel of the first freeze
  List<Ref<SceneObject>> campoints;    // viewpoints 1, 3, 4 and 5 are used
  List<Ref<SceneObject>> movement;     // way points 0, 1 and 2

  void onCreate() override;
  // Bound to the freeze panels' control: sets the global time scale back to 1.
  void allow();
  static void describe(ClassBinder<GameManager>& d);

 private:
  TimedSequence onstart();
  void chain1();
  void chain2();
  void chain3();
  void chain4();
  void chain5();
  void chain6();
  void chain7();
  void chain8();
  void chain9();
  void chain10();
  void chain11();
  void moveMom(int point, float seconds, void (GameManager::*next)());
};

}  // namespace ts
