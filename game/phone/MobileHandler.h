#pragma once
#include "engine/animation/AnimationController.h"
#include "engine/data/Assets.h"
#include "engine/overlay/Overlay.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The phone of a chat level: the references to its bubbles, reply groups, pictures,
// prompts, keyboard text, fill bar and the animation controllers it drives, and the small
// steps of the chat that the scene's buttons call by name. The level controller and the
// keyboard keys reach the same members. Every frame it also reads ten hardware keys that
// replay single steps of the chat.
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
  // The hardware-key shortcuts, tested in a fixed order; several may act in one frame.
  void onFrame() override;

  void Chat1();       // answer chosen in reply group 1
  void Chat2();       // answer chosen in reply group 2
  void text1();       // first typed message sent
  void text2();       // second typed message sent
  void HIDE();        // prompt `two` closed
  void OnHideMid();   // answer chosen in reply group 3
  void OnHideMid2();  // answer chosen in reply group 4
  // The on-screen case key: the same flip as key 1.
  void ToggleCase();

  // Sequences the scene may start by name (On1Button, DLEY, dly) or a script may start.
  TimedSequence On1Button();
  TimedSequence DLEY();
  TimedSequence dly();
  // Drives `fill` from its current amount towards `target` over `tt` scaled seconds, one
  // write per frame; the last write falls short of `target` (there is no final write).
  TimedSequence FillerCo(float target, float tt);
  // Moves `imo` towards `target`, each frame by the fraction t / tt of what remains.
  TimedSequence EmoCo(Ref<ScreenRect> target, float tt);

  static void describe(ClassBinder<MobileHandler>& d);

 private:
  TimedSequence delay();
  TimedSequence On2Button();
  TimedSequence On3Button();
  TimedSequence GirlSit1();
  TimedSequence GirlSit2();
  // Abandons the running fill sequence and empties the bar from where it stands over 3 s.
  void restartFill();

  SequenceHandle co;  // the fill sequence started last; none at first
};

}  // namespace ts
