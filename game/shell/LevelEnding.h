#pragma once
#include "engine/scene/SceneScript.h"

namespace ts {

// How a level that is not a chat level ends (the chase, the puzzles, the mini-games): the
// first ending shows its panel a while later and later endings change nothing; the panels'
// buttons call Continue (the scene after this one in the build, or the story's first after
// the last, saved with the level number counted on, as a chat level's) and Retry (this
// scene again). Continue goes on from the scene's own index, not a stored one, so that a
// scene reached by a fixed load continues to the scene after it.
class LevelEnding : public SceneScript {
 public:
  void Continue();
  void Retry();
  bool ended() const { return ended_; }

 protected:
  // The first call shows `panel` after `delay` scaled seconds and says true; later calls
  // do nothing and say false.
  bool end(Ref<SceneObject> panel, float delay);

 private:
  TimedSequence showAfter(Ref<SceneObject> panel, float delay);
  bool ended_ = false;
};

}  // namespace ts
