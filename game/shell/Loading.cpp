#include "game/shell/Loading.h"

#include "engine/runtime/Engine.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void Loading::StartGame() {
  int32_t s = engine().store().getInt("ScNo", SceneIndex::kStoryStart);
  SceneManager& scenes = engine().scenes();
  // The game stores only 1 .. n-1, so anything else comes from a damaged or foreign store
  // (or a build that has shrunk). Index 0 would reload this boot scene forever, and a level
  // started at a stray index would retry and continue from it: start over at 1 and store 1,
  // so every level controller works from there.
  if (s < SceneIndex::kStoryStart || s >= scenes.sceneCount()) {
    Log::warning("Loading: stored scene " + std::to_string(s) + " is not one to resume at (" +
                 std::to_string(SceneIndex::kStoryStart) + ".." + std::to_string(scenes.sceneCount() - 1) +
                 "); loading scene " + std::to_string(SceneIndex::kStoryStart));
    s = SceneIndex::kStoryStart;
    engine().store().setInt("ScNo", s);
  }
  sno = s;
  scenes.loadScene(s);
}

void Loading::describe(ClassBinder<Loading>& d) {
  d.field("sno", &Loading::sno).optional().op("StartGame", &Loading::StartGame);
}
TAPSTORY_CLASS(Loading)

}  // namespace ts
