/*
 * Splits the win over two sequences: OnHideMidCo plays the zoom and first tab change, and
 * GameWinCo continues with the second tab change and bubble 5 before the panel.
 */
#include "game/shell/l4.h"

namespace ts {

void l4::onSceneStart() {
  ChatLevel::onSceneStart();
  MobileHandler->girl->play("GetUp");
}

// Takes 3 + 2 + 2 = 7 s; with the 5 s of OnHideMidCo the panel is due 12 s after the answer.
TimedSequence l4::GameWinCo() {
  co_await wait(3);
  MobileHandler->animator->play("TabChange2");
  co_await wait(2);
  show(MobileHandler->chatbox5);
  co_await wait(2);
  showWin();
}

void l4::OnHideMid() {
  if (decided()) return;
  start(OnHideMidCo());
}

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
  d.base<ChatLevel>()
      .field("cam", &l4::cam)
      .op("OnHideMid", &l4::OnHideMid);
}
TAPSTORY_CLASS(l4)

}  // namespace ts
