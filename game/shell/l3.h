#pragma once
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 3: the answer of reply group 2 wins at once, 1 s to the panel.
class l3 : public ChatLevel {
 public:
  l3() : ChatLevel(&ts::MobileHandler::Buttons2) {}
  void Chat1();
  static void describe(ClassBinder<l3>& d);

 private:
  TimedSequence GameWinCo() override;
};

}  // namespace ts
