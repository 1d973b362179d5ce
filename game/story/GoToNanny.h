#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/render/Outline.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The sofa and pillows scene, on the own character (triggers "cry" and "pickup"; child 0 is
// put away when she picks the baby up). `delay` plays the first pillow as a tutorial and
// ends on the panel `UI`, whose control calls `funt`; `JUST` then plays the other four.
class GoToNanny : public SceneScript {
 public:
  Ref<SceneObject> target;            // where the own character walks; its position is read
  Ref<AnimationController> anim;      // the second character
  Ref<SceneObject> cam;
  Ref<SceneObject> cam2;              // not read
  Ref<SceneObject> twi;
  Ref<SceneObject> UI;
  Ref<SceneObject> couch1, couch2, couch3, couch4, couch5;  // each with a controller (trigger "one")
  Ref<SceneObject> baby;              // its controller gets "fall1" ... "fall4"
  Ref<SceneObject> tear1, tear2;
  Ref<SceneObject> hand;
  Ref<SceneObject> pillo1, pillo2, pillo3, pillo4, pillo5;
  Ref<Outline> outline1, outline2, outline3, outline4, outline5;
  Ref<SceneObject> tut;
  Ref<SceneObject> tap;

  void onSceneStart() override;
  // Bound to the control on UI: hides the panel and its viewpoint and starts JUST.
  void funt();
  static void describe(ClassBinder<GoToNanny>& d);

 private:
  TimedSequence delay();
  TimedSequence JUST();
  AnimationController& own();
  // Fires trigger `name` on the controller of `o`.
  static void trigger(const Ref<SceneObject>& o, const char* name);
  // Hides children `first` .. `last` of a couch left for the next one.
  static void hideChildren(const Ref<SceneObject>& couch, size_t first, size_t last);
};

}  // namespace ts
