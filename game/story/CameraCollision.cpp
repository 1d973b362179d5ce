#include "game/story/CameraCollision.h"

namespace ts {

void CameraCollision::onSceneStart() { InitialPos = object().localPosition(); }

void CameraCollision::onContactEnd(SceneObject& other) {
  // A return already running is left alone: both end at InitialPos.
  if (other.layer() == kReturnLayer) tweens().moveLocal(object(), InitialPos, 1);
}

void CameraCollision::describe(ClassBinder<CameraCollision>&) {}
TAPSTORY_CLASS(CameraCollision)

}  // namespace ts
