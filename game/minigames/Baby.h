#pragma once
#include "engine/data/Assets.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The item dropper: when the scene starts, drops a copy of its items one after the other at
// the drop point, after `timeInterval` seconds and then 7 s more each time; two drops in all.
class Baby : public SceneScript {
 public:
  List<TemplateRef> itemTemplates;
  float timeInterval = 5.0f;  // scaled seconds before the next drop
  Ref<SceneObject> spawnPoint;

  void onSceneStart() override;
  static void describe(ClassBinder<Baby>& d);

 private:
  TimedSequence drop();

  int32_t currentIndex = 0;
  int32_t maxdrop = 0;
};

}  // namespace ts
