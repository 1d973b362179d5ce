/*
 * Plays the winning answer as a zoom in, a tab change and a zoom out, 2 s apart, then hands over
 * to GameWinCo for the panel.
 */
#include "game/shell/l2.h"

namespace ts {

void l2::onSceneStart() {
  ChatLevel::onSceneStart();
  MobileHandler->girl->play("GetUp");
}

TimedSequence l2::GameWinCo() {
  co_await wait(2);
  showWin();
}

void l2::OnHideMid() {
  if (decided()) return;
  start(OnHideMidCo());
}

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
  // Reached 8 s after the answer, since the four waits add up; the panel takes 2 s more.
  start(GameWinCo());
}

void l2::describe(ClassBinder<l2>& d) {
  d.base<ChatLevel>()
      .field("cam", &l2::cam)
      .op("OnHideMid", &l2::OnHideMid);
}
TAPSTORY_CLASS(l2)

}  // namespace ts
