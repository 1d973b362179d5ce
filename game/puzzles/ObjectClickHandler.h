#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

class ObjectMover;

// On every tappable object of the colour puzzle: a tap selects the object through the
// scene's ObjectMover and shows its outline.
class ObjectClickHandler : public SceneScript {
 public:
  Ref<ObjectMover> objectMover;  // found when the scene starts

  void onSceneStart() override;
  void onTap() override;
  static void describe(ClassBinder<ObjectClickHandler>& d);
};

}  // namespace ts
