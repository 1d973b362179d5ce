#pragma once
#include "engine/data/BoundOperation.h"
#include "engine/render/Particles.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// An item the blade can cut: when the armed blade touches it, its burst plays where it was,
// `onSliced` is raised and the item is gone. An item that falls below `fallLimit` is
// removed, so that an endless spawner's misses do not pile up.
class Sliceable : public SceneScript {
 public:
  Ref<Particles> effect;  // optional: moved to the item and played
  SceneEvent onSliced;  // optional
  float fallLimit = -20.0f;  // world height

  void onFrame() override;
  void onContactBegin(SceneObject& other) override;
  static void describe(ClassBinder<Sliceable>& d);

 private:
  bool gone_ = false;
};

}  // namespace ts
