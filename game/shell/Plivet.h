#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

// Sets up the publisher services kit and then lives for the rest of the run.
class Plivet : public SceneScript {
 public:
  // The Plivet that survives scene loads; never cleared.
  static inline Ref<Plivet> Instance;

  void onCreate() override;
  static void describe(ClassBinder<Plivet>& d);
};

}  // namespace ts
