#pragma once
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Trail.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The blade: its body follows the pointer 8 units in front of the camera every frame; its
// trail and sphere collider are on only while the primary pointer is held down.
class Blade : public SceneScript {
 public:
  static constexpr float kDepth = 8.0f;  // world units in front of the camera

  void onSceneStart() override;
  void onFrame() override;
  static void describe(ClassBinder<Blade>& d);

 private:
  Ref<PhysicsBody> rb;
  Ref<SphereCollider> sc;
  Ref<Trail> tr;
};

}  // namespace ts
