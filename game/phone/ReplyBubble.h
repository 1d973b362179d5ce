#pragma once
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// On an answer of a reply group: the player's own answer shows in the chat as their
// bubble the moment it is tapped, before the level's own steps answer it.
class ReplyBubble : public SceneScript {
 public:
  Ref<SceneObject> bubble;  // the player's bubble with this answer's words

  void Send();
  static void describe(ClassBinder<ReplyBubble>& d);
};

}  // namespace ts
