/*
 * Holds two separate paths: Chat1 takes the answer and leads to the win, while Chat1Co brings in
 * bubble 2 and, 2.8 s after its start, the reply group.
 */
#include "game/shell/l7.h"

namespace ts {

TimedSequence l7::GameWinCo() {
  co_await wait(2);
  showWin();
}

void l7::Chat1() {
  if (decided()) return;
  hide(MobileHandler->Buttons1);
  show(MobileHandler->chatbox2);
  start(GameWinCo());
}

TimedSequence l7::Chat1Co() {
  co_await wait(1.5);
  show(MobileHandler->chatbox2);
  co_await wait(1.3);
  show(MobileHandler->Buttons1);
}

// Registered as the operation "Chat1Co"; it hands the sequence to start.
void l7::startChat1Co() { start(Chat1Co()); }

void l7::describe(ClassBinder<l7>& d) {
  d.base<ChatLevel>()
      .op("Chat1", &l7::Chat1)
      .op("Chat1Co", &l7::startChat1Co);
}
TAPSTORY_CLASS(l7)

}  // namespace ts
