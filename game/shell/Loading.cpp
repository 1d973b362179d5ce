#include "game/shell/Loading.h"

#include "engine/runtime/Engine.h"

namespace ts {

void Loading::StartGame() {
  int32_t s = engine().store().getInt("ScNo", 1);
  sno = s;
  SceneManager& scenes = engine().scenes();
  // The list may have shrunk since the index was stored: start over rather than stay stuck.
  if (s < 0 || s >= scenes.sceneCount()) {
    Log::warning("Loading: stored scene " + std::to_string(s) +
                 " is not in the build; loading scene 1");
    s = 1;
  }
  scenes.loadScene(s);
}

void Loading::describe(ClassBinder<Loading>& d) {
  d.field("sno", &Loading::sno).optional().op("StartGame", &Loading::StartGame);
}
TAPSTORY_CLASS(Loading)

}  // namespace ts
