#include "game/shell/l2.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l2::onSceneStart() {
  LevelProgress::begin(engine(), lc, *leveltxt, sno);
  MobileHandler->girl->play("GetUp");
}

void l2::GameWin() { start(GameWinCo()); }

TimedSequence l2::GameWinCo() {
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

void l2::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons3);
  show(looseOb);
}

void l2::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l2::Retry() { engine().scenes().loadScene(sno); }

void l2::OnHideMid() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  start(OnHideMidCo()); }

TimedSequence l2::OnHideMidCo() {
  cam->play("ZoomIn");
  co_await wait(2);
  hide(MobileHandler->Buttons3);
  MobileHandler->animator->play("TabChange");
  co_await wait(2);
  cam->play("ZoomOut");
  co_await wait(2);
  hide(MobileHandler->img);
  hide(MobileHandler->v2);
  MobileHandler->girl->play("GetDown");
  start(GameWinCo());
}

void l2::describe(ClassBinder<l2>& d) {
  d.field("winOb", &l2::winOb)
      .field("looseOb", &l2::looseOb)
      .field("MobileHandler", &l2::MobileHandler)
      .field("sno", &l2::sno).optional()
      .field("lc", &l2::lc).optional()
      .field("leveltxt", &l2::leveltxt)
      .field("cam", &l2::cam)
      .op("GameWin", &l2::GameWin)
      .op("GameOver", &l2::GameOver)
      .op("Continue", &l2::Continue)
      .op("Retry", &l2::Retry)
      .op("OnHideMid", &l2::OnHideMid);
}
TAPSTORY_CLASS(l2)

}  // namespace ts
