/*
 * Makes the chat bubble wired to an answer visible when the scene calls Send.
 */
#include "game/phone/ReplyBubble.h"

namespace ts {

void ReplyBubble::Send() { show(bubble); }

void ReplyBubble::describe(ClassBinder<ReplyBubble>& d) {
  d.field("bubble", &ReplyBubble::bubble).op("Send", &ReplyBubble::Send);
}
TAPSTORY_CLASS(ReplyBubble)

}  // namespace ts
