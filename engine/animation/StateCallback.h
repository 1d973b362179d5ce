#pragma once
// StateCallback: the base of scripts attached to a state of an AnimationController's graph.
//
// A callback is written in the state's "callbacks" list like a component, by class name
// with its fields ({"type": "Nannyrun"}); the loader rejects a class that does not derive
// from StateCallback. Each controller owns its own instances (a template copy gets fresh
// ones). A callback is not one of its object's components: lookups by class never find it,
// and it has no scene-start or frame hooks. object(), scene() and engine() are those of the
// controller.
//
// Derive, describe and register it like any other class:
//
//   class Nannyrun : public StateCallback {
//    public:
//     void onStateEnter(AnimationController& animator) override;
//     static void describe(ClassBinder<Nannyrun>&) {}
//   };
//   TAPSTORY_CLASS(Nannyrun)   // in Nannyrun.cpp
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class AnimationController;

class StateCallback : public Component {
 public:
  // When: in the animation phase of the frame [8], right after the controller has entered
  // the state (after its "state" trace line), once per entry, including re-entry by play()
  // and the entry state when the scene starts.
  // Order: the state's callbacks in the order listed, before the state's animation events
  // at time 0 and before its clip is first applied.
  // May change: anything a script may. Bools and triggers set here are seen by the
  // controller's transitions from the next frame; play() here is entered next frame.
  // A run-time error thrown out of it is logged with the callback and object, and the
  // other callbacks still run.
  virtual void onStateEnter(AnimationController& animator) {}

  static const char* partKind() { return "state callback"; }
};

}  // namespace ts
