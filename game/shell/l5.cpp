#include "game/shell/l5.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l5::onSceneStart() { LevelProgress::begin(engine(), lc, *leveltxt, sno); }

void l5::GameWin() { start(GameWinCo()); }

TimedSequence l5::GameWinCo() {
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

void l5::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons1);
  show(looseOb);
}

void l5::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l5::Retry() { engine().scenes().loadScene(sno); }

void l5::Chat1() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  start(Chat1Co()); }

TimedSequence l5::Chat1Co() {
  cam->play("ZoomIn");
  hide(MobileHandler->Buttons1);
  co_await wait(2);
  show(MobileHandler->chatbox2);
  co_await wait(1.5);
  show(MobileHandler->chatbox3);
  start(GameWinCo());
}

void l5::describe(ClassBinder<l5>& d) {
  d.field("winOb", &l5::winOb)
      .field("looseOb", &l5::looseOb)
      .field("MobileHandler", &l5::MobileHandler)
      .field("sno", &l5::sno).optional()
      .field("lc", &l5::lc).optional()
      .field("leveltxt", &l5::leveltxt)
      .field("cam", &l5::cam)
      .op("GameWin", &l5::GameWin)
      .op("GameOver", &l5::GameOver)
      .op("Continue", &l5::Continue)
      .op("Retry", &l5::Retry)
      .op("Chat1", &l5::Chat1);
}
TAPSTORY_CLASS(l5)

}  // namespace ts
