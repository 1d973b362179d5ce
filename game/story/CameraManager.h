#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/core/List.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The camera sequence scene, in one of two variants fixed by `allow`: the story (`delay`:
// viewpoint cuts, the boy turns, walks to `gitl` and jumps while the window opens, the
// girl runs, the end panel `ui` waits for `nex`) or a short transition (`next`: the effect
// shows, then scene 2).
class CameraManager : public SceneScript {
 public:
  Ref<SceneObject> boy;       // with an AnimationController on it (bool "jubp")
  Ref<SceneObject> girl;      // not read
  Ref<SceneObject> effect;
  Ref<SceneObject> ui;        // end panel, carries the control bound to nex
  Ref<SceneObject> gitl;      // the spot the boy faces and walks to
  Ref<SceneObject> dtesset;   // not read
  List<Ref<SceneObject>> cam; // viewpoints 0 and 2 are used
  Ref<AnimationController> amim;  // bool "runing"
  Ref<SceneObject> windo;
  Ref<SceneObject> windo2;
  bool allow = false;         // true: the transition

  void onSceneStart() override;
  // Bound to the end panel's control: loads scene 4, whenever it is called.
  void nex();
  static void describe(ClassBinder<CameraManager>& d);

 private:
  TimedSequence delay();
  TimedSequence next();
};

}  // namespace ts
