/*
 * Carries the operations common to the chat levels: progress is read at scene start and advanced
 * by Continue through LevelProgress, while Retry reloads the scene numbered sno.
 */
#include "game/shell/ChatLevel.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void ChatLevel::onSceneStart() { LevelProgress::begin(engine(), lc, *leveltxt, sno); }

void ChatLevel::GameWin() { start(GameWinCo()); }

void ChatLevel::GameOver() {
  if (decided()) return;
  // The member pointer given to the constructor selects which of the phone's reply groups is
  // hidden.
  hide((*MobileHandler).*replies_);
  show(looseOb);
}

// Scene number first, level number second: the reverse of their order in begin.
void ChatLevel::Continue() { LevelProgress::advance(engine(), sno, lc); }

void ChatLevel::Retry() { engine().scenes().loadScene(sno); }

bool ChatLevel::decided() const { return LevelProgress::decided(winOb, looseOb); }

void ChatLevel::showWin() { LevelProgress::showWin(winOb, looseOb); }

void ChatLevel::describe(ClassBinder<ChatLevel>& d) {
  d.field("winOb", &ChatLevel::winOb)
      .field("looseOb", &ChatLevel::looseOb)
      .field("MobileHandler", &ChatLevel::MobileHandler)
      .field("sno", &ChatLevel::sno).optional()
      .field("lc", &ChatLevel::lc).optional()
      .field("leveltxt", &ChatLevel::leveltxt)
      .op("GameWin", &ChatLevel::GameWin)
      .op("GameOver", &ChatLevel::GameOver)
      .op("Continue", &ChatLevel::Continue)
      .op("Retry", &ChatLevel::Retry);
}

}  // namespace ts
