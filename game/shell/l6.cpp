#include "game/shell/l6.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l6::onSceneStart() {
  LevelProgress::begin(engine(), lc, *leveltxt, sno);
  animator->play("GettingUp");
}

void l6::GameWin() { start(GameWinCo()); }

TimedSequence l6::GameWinCo() {
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

// Does not look at `win`: only BoyfriendHandler's loss does.
void l6::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons3);
  show(looseOb);
}

void l6::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l6::Retry() { engine().scenes().loadScene(sno); }

void l6::Chat1() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  win = true;
  start(Chat1Co());
}

TimedSequence l6::Chat1Co() {
  hide(MobileHandler->Buttons3);
  cam->play("ZoomIn");
  co_await wait(2);
  hide(MobileHandler->img);
  MobileHandler->animator->play("TabChange");
  co_await wait(2);
  co_await wait(2);
  MobileHandler->animator->play("TabChange2");
  show(MobileHandler->vintu);
  co_await wait(2);
  cam->play("ZoomOut");
  start(GameWinCo());
}

void l6::describe(ClassBinder<l6>& d) {
  d.field("winOb", &l6::winOb)
      .field("looseOb", &l6::looseOb)
      .field("MobileHandler", &l6::MobileHandler)
      .field("sno", &l6::sno).optional()
      .field("animator", &l6::animator)
      .field("lc", &l6::lc).optional()
      .field("leveltxt", &l6::leveltxt)
      .field("cam", &l6::cam)
      .field("win", &l6::win).optional()
      .op("GameWin", &l6::GameWin)
      .op("GameOver", &l6::GameOver)
      .op("Continue", &l6::Continue)
      .op("Retry", &l6::Retry)
      .op("Chat1", &l6::Chat1);
}
TAPSTORY_CLASS(l6)

}  // namespace ts
