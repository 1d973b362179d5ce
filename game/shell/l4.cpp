#include "game/shell/l4.h"

#include "engine/runtime/Engine.h"
#include "game/shell/LevelProgress.h"

namespace ts {

void l4::onSceneStart() {
  LevelProgress::begin(engine(), lc, *leveltxt, sno);
  MobileHandler->girl->play("GetUp");
}

void l4::GameWin() { start(GameWinCo()); }

TimedSequence l4::GameWinCo() {
  co_await wait(3);
  MobileHandler->animator->play("TabChange2");
  co_await wait(2);
  show(MobileHandler->chatbox5);
  co_await wait(2);
  LevelProgress::showWin(winOb, looseOb);
}

void l4::GameOver() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  hide(MobileHandler->Buttons3);
  show(looseOb);
}

void l4::Continue() { LevelProgress::advance(engine(), sno, lc); }

void l4::Retry() { engine().scenes().loadScene(sno); }

void l4::OnHideMid() {
  if (LevelProgress::decided(winOb, looseOb)) return;
  start(OnHideMidCo()); }

TimedSequence l4::OnHideMidCo() {
  cam->play("ZoomIn");
  co_await wait(2);
  MobileHandler->recent->setSprite(MobileHandler->changedImg);
  hide(MobileHandler->Buttons3);
  MobileHandler->animator->play("TabChange");
  co_await wait(2);
  cam->play("ZoomOut");
  co_await wait(1);
  hide(MobileHandler->img);
  hide(MobileHandler->v2);
  MobileHandler->girl->play("GetDown");
  start(GameWinCo());
}

void l4::describe(ClassBinder<l4>& d) {
  d.field("winOb", &l4::winOb)
      .field("looseOb", &l4::looseOb)
      .field("MobileHandler", &l4::MobileHandler)
      .field("sno", &l4::sno).optional()
      .field("lc", &l4::lc).optional()
      .field("leveltxt", &l4::leveltxt)
      .field("cam", &l4::cam)
      .op("GameWin", &l4::GameWin)
      .op("GameOver", &l4::GameOver)
      .op("Continue", &l4::Continue)
      .op("Retry", &l4::Retry)
      .op("OnHideMid", &l4::OnHideMid);
}
TAPSTORY_CLASS(l4)

}  // namespace ts
