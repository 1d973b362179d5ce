#pragma once
// SceneScript: the base of every script of the game.
//
// Hooks, in the frame order of Engine::frame (phase numbers in brackets). Each hook may
// read and change any object of its scene, start sequences and request a scene load (which
// happens at the end of the frame, never under the running code). A run-time error thrown
// out of a hook (a dead Ref, bad data) is logged with the script and object and ends that
// hook call only.
//
//   onCreate       once, when the scene is built (all scripts' creation hooks run before any
//                  scene-start hook), or at the first activation of an object that was
//                  inactive; runs even when the script is disabled.
//   onSceneStart   once, before the first frame in which the script is enabled and its
//                  object active [1]; in creation order.
//   onPhysicsStep  every fixed physics step of 0.02 scaled seconds, before the simulation [3].
//   onContactBegin / onContactEnd   after a physics step, with the other side's object (the
//                  object of its body, or of its collider without a body) [3]; an end caused
//                  by a collider that left the world may also come at the end of the frame
//                  [9]. See PhysicsWorld.h.
//   onTap          a press not taken by the overlay hit this object's collider first (ray
//                  from the view camera), or a replay's tap step named it [4].
//   onFrame        every frame, for started, enabled scripts on active objects [5], in
//                  creation order. Objects created during the frame first get it next frame.
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/time/TimedSequence.h"
#include "engine/tween/Tween.h"

namespace ts {

class SceneScript : public Component {
 public:
  virtual void onCreate() {}
  virtual void onSceneStart() {}
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onContactBegin(SceneObject& other) {}
  virtual void onContactEnd(SceneObject& other) {}
  virtual void onTap() {}

  bool created() const { return created_; }
  bool started() const { return started_; }

 protected:
  // Starts a sequence owned by this script's scene: its first step runs inside this call.
  SequenceHandle start(TimedSequence sequence);
  // Stops a sequence; an ended or empty handle does nothing.
  void stop(SequenceHandle handle);
  // Starts tweens in this script's scene (engine/tween/Tween.h): tweens().move(...).
  Tweens tweens();

 private:
  friend class Scene;
  template <class C>
  friend class ClassBinder;  // operations that start a sequence by name
  bool created_ = false;
  bool started_ = false;
  uint64_t order_ = 0;  // creation order within its scene
};

}  // namespace ts
