#include "game/chase/ChaseLevel.h"

#include "engine/runtime/Engine.h"
#include "game/chase/Playermove.h"
#include "game/shell/SceneIndex.h"

namespace ts {

void ChaseLevel::onFrame() {
  if (!ended && cone->detected()) Lose();
}

void ChaseLevel::onContactBegin(SceneObject& other) {
  if (other.compareTag("Player")) Win();
}

void ChaseLevel::Win() {
  if (ended) return;
  ended = true;
  Playermove::Instance->StopMovement();
  start(ShowPanel(winOb));
}

void ChaseLevel::Lose() {
  if (ended) return;
  ended = true;
  Playermove::Instance->StopMovement();
  start(ShowPanel(looseOb));
}

TimedSequence ChaseLevel::ShowPanel(Ref<SceneObject> panel) {
  co_await wait(panelDelay);
  show(panel);
}

void ChaseLevel::Continue() {
  const int next = scene().index() + 1;
  engine().scenes().loadScene(next < engine().scenes().sceneCount() ? next : SceneIndex::kStoryStart);
}

void ChaseLevel::Retry() { engine().scenes().loadScene(scene().index()); }

void ChaseLevel::describe(ClassBinder<ChaseLevel>& d) {
  d.field("winOb", &ChaseLevel::winOb)
      .field("looseOb", &ChaseLevel::looseOb)
      .field("cone", &ChaseLevel::cone)
      .field("panelDelay", &ChaseLevel::panelDelay).optional().atLeast(0.0)
      .op("Win", &ChaseLevel::Win)
      .op("Lose", &ChaseLevel::Lose)
      .op("Continue", &ChaseLevel::Continue)
      .op("Retry", &ChaseLevel::Retry);
}
TAPSTORY_CLASS(ChaseLevel)

}  // namespace ts
