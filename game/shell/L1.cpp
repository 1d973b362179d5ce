#include "game/shell/L1.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void L1::onSceneStart() {
  LevelProgress::begin(engine(), lc, *leveltxt, sno);
  start(On1Button());
}

TimedSequence L1::On1Button() {
  co_await wait(1.5);
  show(MobileHandler->Buttons1);
}

void L1::GameWin() { start(GameWinCo()); }

TimedSequence L1::GameWinCo() {
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

void L1::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons1);
  show(looseOb);
}

void L1::Continue() { LevelProgress::advance(engine(), sno, lc); }

void L1::Retry() { engine().scenes().loadScene(sno); }

void L1::Chat1() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  start(Chat1Co()); }

TimedSequence L1::Chat1Co() {
  hide(MobileHandler->Buttons1);
  cam->play("ZoomIn");
  co_await wait(2);
  show(MobileHandler->chatbox2);
  co_await wait(1.3);
  show(MobileHandler->chatbox3);
  co_await wait(1.3);
  show(MobileHandler->vintu);
  start(GameWinCo());
}

void L1::describe(ClassBinder<L1>& d) {
  d.field("winOb", &L1::winOb)
      .field("looseOb", &L1::looseOb)
      .field("MobileHandler", &L1::MobileHandler)
      .field("sno", &L1::sno).optional()
      .field("lc", &L1::lc).optional()
      .field("leveltxt", &L1::leveltxt)
      .field("cam", &L1::cam)
      .op("GameWin", &L1::GameWin)
      .op("GameOver", &L1::GameOver)
      .op("Continue", &L1::Continue)
      .op("Retry", &L1::Retry)
      .op("Chat1", &L1::Chat1);
}
TAPSTORY_CLASS(L1)

}  // namespace ts
