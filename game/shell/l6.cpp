/*
 * Runs a level whose winning answer first raises a flag and then plays a zoom and two tab changes
 * before GameWinCo shows the panel.
 */
#include "game/shell/l6.h"

namespace ts {

void l6::onSceneStart() {
  ChatLevel::onSceneStart();
  animator->play("GettingUp");
}

TimedSequence l6::GameWinCo() {
  co_await wait(2);
  showWin();
}

void l6::Chat1() {
  if (decided()) return;
  // Raised before the sequence starts, so it already holds during the 8 s of Chat1Co and the 2 s
  // of GameWinCo.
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
  d.base<ChatLevel>()
      .field("animator", &l6::animator)
      .field("cam", &l6::cam)
      .field("win", &l6::win).optional()
      .op("Chat1", &l6::Chat1);
}
TAPSTORY_CLASS(l6)

}  // namespace ts
