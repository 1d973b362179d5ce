/*
 * The answer swaps its reply group for bubble 4 at once, and only the panel waits, in GameWinCo.
 */
#include "game/shell/l3.h"

namespace ts {

TimedSequence l3::GameWinCo() {
  co_await wait(1);
  showWin();
}

void l3::Chat1() {
  if (decided()) return;
  show(MobileHandler->chatbox4);
  hide(MobileHandler->Buttons2);
  start(GameWinCo());
}

void l3::describe(ClassBinder<l3>& d) {
  d.base<ChatLevel>()
      .op("Chat1", &l3::Chat1);
}
TAPSTORY_CLASS(l3)

}  // namespace ts
