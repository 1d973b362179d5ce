#pragma once
#include "engine/data/BoundOperation.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// Ends a sorting puzzle: raises `onFilled` once, in the first frame in which every slot of
// the holders (their first three children) has one of the pieces (children of `pieces`)
// resting on it.
class SlotsFilled : public SceneScript {
 public:
  List<Ref<SceneObject>> holders;
  Ref<SceneObject> pieces;
  SceneEvent onFilled;
  float tolerance = 0.05f;  // world units between a piece and its slot

  void onFrame() override;
  static void describe(ClassBinder<SlotsFilled>& d);

 private:
  bool filled_ = false;
};

}  // namespace ts
