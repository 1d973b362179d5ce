#pragma once
#include "game/shell/ChatLevel.h"

namespace ts {

// Level controller of chat level 7.
class l7 : public ChatLevel {
 public:
  l7() : ChatLevel(&ts::MobileHandler::Buttons1) {}
  void Chat1();
  static void describe(ClassBinder<l7>& d);

 private:
  TimedSequence GameWinCo() override;
  TimedSequence Chat1Co();
  void startChat1Co();  // the scene may start Chat1Co by name; no operation does
};

}  // namespace ts
