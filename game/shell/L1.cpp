/*
 * The answer leads to the win through two chained sequences: Chat1Co zooms in and reveals the
 * bubbles, then starts GameWinCo for the panel.
 */
#include "game/shell/L1.h"

namespace ts {

void L1::onSceneStart() {
  ChatLevel::onSceneStart();
  start(On1Button());
}

TimedSequence L1::On1Button() {
  co_await wait(1.5);
  show(MobileHandler->Buttons1);
}

TimedSequence L1::GameWinCo() {
  co_await wait(2);
  showWin();
}

void L1::Chat1() {
  if (decided()) return;
  start(Chat1Co());
}

TimedSequence L1::Chat1Co() {
  hide(MobileHandler->Buttons1);
  cam->play("ZoomIn");
  co_await wait(2);
  show(MobileHandler->chatbox2);
  co_await wait(1.3);
  show(MobileHandler->chatbox3);
  co_await wait(1.3);
  show(MobileHandler->vintu);
  // The panel is due 2 + 1.3 + 1.3 + 2 = 6.6 s after the answer.
  start(GameWinCo());
}

void L1::describe(ClassBinder<L1>& d) {
  d.base<ChatLevel>()
      .field("cam", &L1::cam)
      .op("Chat1", &L1::Chat1);
}
TAPSTORY_CLASS(L1)

}  // namespace ts
