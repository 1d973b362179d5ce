#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

class ListManager;

// On every tappable object of the sorting puzzle: a tap slides the object forward to
// z = -6.3; if it still rests on its shelf (height -0.1 or above) it also drops under
// gravity after 0.5 s and is counted under its kind 1 s later.
class ObjectClic : public SceneScript {
 public:
  Ref<ListManager> listManager;

  static constexpr float kRestHeight = -0.1f;  // world units: at or above it, not yet dropped
  static constexpr float kFrontZ = -6.3f;  // world z the slide goes to

  void onSceneStart() override;
  void onTap() override;
  static void describe(ClassBinder<ObjectClic>& d);

 private:
  TimedSequence delay();
};

}  // namespace ts
