#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

// Loads the saved scene when the boot scene calls StartGame.
class Loading : public SceneScript {
 public:
  void StartGame();
  static void describe(ClassBinder<Loading>& d);

 private:
  int32_t sno = 0;  // the index StartGame loaded last
};

}  // namespace ts
