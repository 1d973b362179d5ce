#pragma once
#include <string>

#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// One key of the on-screen keyboard. Its label and pop-up follow the phone's case flag
// every frame; a tap appends the key's letters, in that case, to `textField` and shows the
// pop-up for 0.2 s. The keys read the flag through MobileHandler::Instance, so the phone
// must be created before them in the same scene.
class ButtonHandler : public SceneScript {
 public:
  Ref<ScreenText> stringTxt;  // the key's label; hidden while the pop-up shows
  std::string word;           // the key's letters
  Ref<ScreenText> typeText;   // the text inside the pop-up
  Ref<SceneObject> typeBox;   // the pop-up
  Ref<ScreenText> textField;  // the text that taps append to

  void onSceneStart() override;
  void onFrame() override;
  void Pressedbutton();
  static void describe(ClassBinder<ButtonHandler>& d);

 private:
  TimedSequence AfterTap();
};

}  // namespace ts
