#include "game/shell/l3.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l3::onSceneStart() { LevelProgress::begin(engine(), lc, *leveltxt, sno); }

void l3::GameWin() { start(GameWinCo()); }

TimedSequence l3::GameWinCo() {
  co_await wait(1);
  LevelProgress::showWin(winOb, looseOb);
}

void l3::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons2);
  show(looseOb);
}

void l3::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l3::Retry() { engine().scenes().loadScene(sno); }

void l3::Chat1() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  show(MobileHandler->chatbox4);
  hide(MobileHandler->Buttons2);
  start(GameWinCo());
}

void l3::describe(ClassBinder<l3>& d) {
  d.field("winOb", &l3::winOb)
      .field("looseOb", &l3::looseOb)
      .field("MobileHandler", &l3::MobileHandler)
      .field("sno", &l3::sno).optional()
      .field("lc", &l3::lc).optional()
      .field("leveltxt", &l3::leveltxt)
      .op("GameWin", &l3::GameWin)
      .op("GameOver", &l3::GameOver)
      .op("Continue", &l3::Continue)
      .op("Retry", &l3::Retry)
      .op("Chat1", &l3::Chat1);
}
TAPSTORY_CLASS(l3)

}  // namespace ts
