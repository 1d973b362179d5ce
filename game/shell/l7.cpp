#include "game/shell/l7.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l7::onSceneStart() { LevelProgress::begin(engine(), lc, *leveltxt, sno); }

void l7::GameWin() { start(GameWinCo()); }

TimedSequence l7::GameWinCo() {
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

void l7::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons1);
  show(looseOb);
}

void l7::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l7::Retry() { engine().scenes().loadScene(sno); }

void l7::Chat1() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons1);
  show(MobileHandler->chatbox2);
  start(GameWinCo());
}

TimedSequence l7::Chat1Co() {
  co_await wait(1.5);
  show(MobileHandler->chatbox2);
  co_await wait(1.3);
  show(MobileHandler->Buttons1);
}

void l7::startChat1Co() { start(Chat1Co()); }

void l7::describe(ClassBinder<l7>& d) {
  d.field("winOb", &l7::winOb)
      .field("looseOb", &l7::looseOb)
      .field("MobileHandler", &l7::MobileHandler)
      .field("sno", &l7::sno).optional()
      .field("lc", &l7::lc).optional()
      .field("leveltxt", &l7::leveltxt)
      .op("GameWin", &l7::GameWin)
      .op("GameOver", &l7::GameOver)
      .op("Continue", &l7::Continue)
      .op("Retry", &l7::Retry)
      .op("Chat1", &l7::Chat1)
      .op("Chat1Co", &l7::startChat1Co);
}
TAPSTORY_CLASS(l7)

}  // namespace ts
