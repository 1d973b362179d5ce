#pragma once
#include "engine/data/Assets.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The endless spawner: every `spawnInterval` seconds, a copy of `objectToSpawn` at a random
// point of the spawn area's box, under the spawner. Copies are neither counted nor removed.
class ObjectSpawner : public SceneScript {
 public:
  TemplateRef objectToSpawn;
  float spawnInterval = 2.0f;  // scaled seconds before each copy; read anew before each wait
  Ref<Collider> spawnArea;

  void onSceneStart() override;
  static void describe(ClassBinder<ObjectSpawner>& d);

 private:
  TimedSequence spawn();
};

}  // namespace ts
