/*
 * Runs one sequence from scene start; until its wait ends neither box is touched, so their first
 * visibility comes from elsewhere.
 */
#include "game/phone/ChatHandler.h"

namespace ts {

void ChatHandler::onSceneStart() { start(ShowMessage()); }

TimedSequence ChatHandler::ShowMessage() {
  co_await wait(time);
  hide(loadBox);
  show(chatBox);
}

void ChatHandler::describe(ClassBinder<ChatHandler>& d) {
  d.field("time", &ChatHandler::time).field("loadBox", &ChatHandler::loadBox).field("chatBox", &ChatHandler::chatBox);
}
TAPSTORY_CLASS(ChatHandler)

}  // namespace ts
