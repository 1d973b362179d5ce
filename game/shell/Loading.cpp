#include "game/shell/Loading.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void Loading::StartGame() {
  int32_t s = engine().store().getInt("ScNo", SceneIndex::kStoryStart);
  sno = s;
  SceneManager& scenes = engine().scenes();
  // The list may have shrunk since the index was stored: start over rather than stay stuck.
  if (s < 0 || s >= scenes.sceneCount()) {
    Log::warning("Loading: stored scene " + std::to_string(s) +
                 " is not in the build; loading scene 1");
    s = SceneIndex::kStoryStart;
  }
  scenes.loadScene(s);
}

void Loading::describe(ClassBinder<Loading>& d) {
  d.field("sno", &Loading::sno).optional().op("StartGame", &Loading::StartGame);
}
TAPSTORY_CLASS(Loading)

}  // namespace ts
