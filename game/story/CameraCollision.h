#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

// Returns its object (a camera) to where it started whenever a contact with an object on
// layer 8 ends: a tween of the local position back to `InitialPos` over 1 s.
class CameraCollision : public SceneScript {
 public:
  void onSceneStart() override;
  void onContactEnd(SceneObject& other) override;
  static void describe(ClassBinder<CameraCollision>& d);

 private:
  static constexpr int kReturnLayer = 8;
  Vec3 InitialPos{0.0f};  // local position when the scene started
};

}  // namespace ts
