#pragma once
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// A chat bubble: the first time it shows, its loading box stays for `time` seconds and
// then gives way to the message. Later hiding and showing does not repeat the wait.
class ChatHandler : public SceneScript {
 public:
  float time = 0;  // seconds the loading box shows
  Ref<SceneObject> loadBox;
  Ref<SceneObject> chatBox;

  void onSceneStart() override;
  static void describe(ClassBinder<ChatHandler>& d);

 private:
  TimedSequence ShowMessage();
};

}  // namespace ts
