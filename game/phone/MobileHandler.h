#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/data/Assets.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The phone of a chat level: the references to its bubbles, reply groups, pictures,
// prompts, keyboard text, fill bar and the animation controllers it drives. The level
// controller and the keyboard keys reach the same members.
class MobileHandler : public SceneScript {
 public:
  // The phone of the scene that is loaded; a later phone overwrites an earlier one.
  static inline Ref<MobileHandler> Instance;

  Ref<SceneObject> chatbox2;  // bubble of the answer chosen in reply group 1
  Ref<SceneObject> chatbox3;  // bubble of the first typed message
  Ref<SceneObject> vintu;
  Ref<SceneObject> chatbox4;  // bubble of the answer chosen in reply group 2
  Ref<SceneObject> chatbox5;  // bubble of the second typed message
  bool isUpperCase = false;   // keyboard case
  Ref<ScreenText> textHolder;  // the message being typed
  Ref<AnimationController> animator;  // phone screen: "TabChange", "TabChange2"
  Ref<SceneObject> img;
  Ref<SceneObject> v2;
  Ref<SceneObject> V3;
  Ref<SceneObject> one;
  Ref<SceneObject> two;
  Ref<SceneObject> three;
  Ref<ScreenImage> fill;  // the fill bar (a filled image)
  Ref<ScreenImage> imo;
  Ref<ScreenRect> p1;
  Ref<ScreenRect> p2;
  Ref<ScreenRect> p3;
  Ref<AnimationController> fillerAnim;  // "BarClip1".."BarClip3", "Mid", "End"
  Ref<AnimationController> girl;        // "GetUp", "GetDown"
  Ref<SceneObject> Buttons1;  // reply groups
  Ref<SceneObject> Buttons2;
  Ref<SceneObject> Buttons3;
  Ref<SceneObject> Buttons4;
  Ref<ScreenImage> recent;
  Sprite changedImg;

  void onCreate() override;
  static void describe(ClassBinder<MobileHandler>& d);

 private:
  SequenceHandle co;  // the fill sequence started last; none at first
};

}  // namespace ts
