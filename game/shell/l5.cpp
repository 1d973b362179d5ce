/*
 * The answer zooms in, reveals two bubbles in turn and then starts GameWinCo, so the panel is due
 * 2 + 1.5 + 2 = 5.5 s after it.
 */
#include "game/shell/l5.h"

namespace ts {

TimedSequence l5::GameWinCo() {
  co_await wait(2);
  showWin();
}

void l5::Chat1() {
  if (decided()) return;
  start(Chat1Co());
}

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
  d.base<ChatLevel>()
      .field("cam", &l5::cam)
      .op("Chat1", &l5::Chat1);
}
TAPSTORY_CLASS(l5)

}  // namespace ts
