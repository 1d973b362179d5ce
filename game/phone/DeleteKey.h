#pragma once
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The on-screen keyboard's delete key: a tap, or the hardware Backspace, removes the last
// typed character (a whole UTF-8 sequence) from `textField`; on an empty field it does
// nothing.
class DeleteKey : public SceneScript {
 public:
  Ref<ScreenText> textField;  // the text that the keys append to

  void onFrame() override;
  void Pressedbutton();
  static void describe(ClassBinder<DeleteKey>& d);
};

}  // namespace ts
