/*
 * Runs the phone conversation. Keys and bound operations show or hide chat boxes, button groups
 * and pictures and play clips, while timed sequences bring in what follows: Chat2, for example,
 * starts On3Button, which later shows Buttons4, and OnHideMid2 puts that group away again. No step
 * checks that an earlier one has happened, so the order rests with whoever triggers them. The case
 * flag kept here is read by every ButtonHandler through Instance.
 */
#include "game/phone/MobileHandler.h"

#include <algorithm>

#include "engine/runtime/Engine.h"

namespace ts {

// Done at creation, ahead of the scene-start and frame hooks, because the keyboard's keys look the
// phone up in their frame hook.
void MobileHandler::onCreate() { Instance = this; }

// The tests are independent, so keys pressed in the same frame all act, in this order: with V and
// C together, v2 is hidden and then shown, and ends up visible.
void MobileHandler::onFrame() {
  const Input& key = engine().input();
  if (key.keyDown(Key::V)) {
    show(img);
    hide(v2);
  }
  if (key.keyDown(Key::C)) show(v2);
  if (key.keyDown(Key::W)) show(Buttons2);
  if (key.keyDown(Key::F)) animator->play("TabChange2");
  if (key.keyDown(Key::Alpha4)) show(chatbox5);
  // Matches text1 for the chat box, text and bar, but leaves `one` alone and does not start delay.
  if (key.keyDown(Key::Alpha2)) {
    show(chatbox3);
    textHolder->setText("");
    fillerAnim->play("BarClip1");
  }
  if (key.keyDown(Key::Alpha3)) {
    show(vintu);
    start(On2Button());
    textHolder->setText("");
  }
  if (key.keyDown(Key::Alpha1)) ToggleCase();
  if (key.keyDown(Key::E)) textHolder->setText(textHolder->text() + " ");
  // The same steps as HIDE, except that `two` stays as it is.
  if (key.keyDown(Key::S)) {
    animator->play("TabChange");
    fillerAnim->play("BarClip3");
    hide(img);
    restartFill();
  }
}

void MobileHandler::Chat1() {
  show(chatbox2);
  hide(Buttons1);
}

void MobileHandler::Chat2() {
  show(chatbox4);
  hide(Buttons2);
  fillerAnim->play("End");
  // The girl gets up 3 s from here and Buttons4 appears at 4.5 s.
  start(On3Button());
}

void MobileHandler::text1() {
  show(chatbox3);
  textHolder->setText("");
  hide(one);
  fillerAnim->play("BarClip1");
  start(delay());
}

void MobileHandler::text2() {
  show(chatbox5);
  textHolder->setText("");
  hide(three);
}

void MobileHandler::HIDE() {
  hide(two);
  animator->play("TabChange");
  fillerAnim->play("BarClip3");
  hide(img);
  restartFill();
}

void MobileHandler::OnHideMid() {
  hide(Buttons3);
  animator->play("TabChange");
  fillerAnim->play("Mid");
  hide(img);
  hide(v2);
  start(GirlSit1());
}

void MobileHandler::OnHideMid2() {
  // Besides the new sprite, this differs from OnHideMid in the bar clip and in the girl sitting
  // down after 1.5 s instead of 3.
  recent->setSprite(changedImg);
  hide(Buttons4);
  animator->play("TabChange");
  fillerAnim->play("BarClip3");
  hide(img);
  hide(v2);
  start(GirlSit2());
}

void MobileHandler::ToggleCase() { isUpperCase = !isUpperCase; }

// Stops the running fill before starting another; two at once would both write the bar each frame,
// each from its own starting level.
void MobileHandler::restartFill() {
  stop(co);
  co = {};
  co = start(FillerCo(0, 3));
}

// Counted from the start: vintu and v2 show at 2 s, `two` at 3.2 s, V3 replaces v2 at 4.2 s, and
// img replaces V3 at 5 s.
TimedSequence MobileHandler::delay() {
  co_await wait(2);
  show(vintu);
  show(v2);
  co_await wait(1.2);
  show(two);
  co_await wait(1);
  show(V3);
  hide(v2);
  fillerAnim->play("BarClip2");
  co_await wait(0.8);
  show(img);
  hide(V3);
}

// Not started by this class's own code but bound as an operation in describe, as are DLEY, dly and
// EmoCo.
TimedSequence MobileHandler::On1Button() {
  co_await wait(1.5);
  show(Buttons1);
}

TimedSequence MobileHandler::On2Button() {
  co_await wait(1.5);
  girl->play("GetUp");
  show(Buttons3);
}

TimedSequence MobileHandler::On3Button() {
  co_await wait(3);
  girl->play("GetUp");
  co_await wait(1.5);
  show(Buttons4);
}

TimedSequence MobileHandler::GirlSit1() {
  co_await wait(3);
  girl->play("GetDown");
}

TimedSequence MobileHandler::GirlSit2() {
  co_await wait(1.5);
  girl->play("GetDown");
}

TimedSequence MobileHandler::DLEY() {
  co_await wait(1);
  show(three);
}

TimedSequence MobileHandler::dly() {
  co_await wait(1.2);
  show(one);
}

// Moves the bar in a straight line over tt seconds from the level it has when the sequence begins.
// From 0.9 towards 0 over 3 s, t = 1 gives k = 1/3 and a level of 0.6. A tt of 0 skips the loop,
// so there is no division by zero.
TimedSequence MobileHandler::FillerCo(float target, float tt) {
  float t = 0;
  const float a0 = fill->fillAmount();
  while (t < tt) {
    const float k = std::clamp(t / tt, 0.0f, 1.0f);
    fill->setFillAmount(a0 + k * (target - a0));
    t += engine().deltaTime();
    co_await nextFrame();
  }
}

TimedSequence MobileHandler::EmoCo(Ref<ScreenRect> target, float tt) {
  float t = 0;
  const Ref<ScreenRect> moved = imo->object().getComponent<ScreenRect>();
  while (t < tt) {
    // Unlike FillerCo, the start point is read anew each frame, so k is a share of the distance
    // still left: at half time one frame covers half of the remainder. Reading the target each
    // frame also lets it move meanwhile.
    const Vec3 p = moved->position;
    const Vec3 q = target->position;
    const float k = std::clamp(t / tt, 0.0f, 1.0f);
    moved->position = p + k * (q - p);
    t += engine().deltaTime();
    co_await nextFrame();
  }
}

void MobileHandler::describe(ClassBinder<MobileHandler>& d) {
  d.field("chatbox2", &MobileHandler::chatbox2)
      .field("chatbox3", &MobileHandler::chatbox3)
      .field("vintu", &MobileHandler::vintu)
      .field("chatbox4", &MobileHandler::chatbox4)
      .field("chatbox5", &MobileHandler::chatbox5)
      .field("isUpperCase", &MobileHandler::isUpperCase).optional()
      .field("textHolder", &MobileHandler::textHolder)
      .field("animator", &MobileHandler::animator)
      .field("img", &MobileHandler::img)
      .field("v2", &MobileHandler::v2)
      .field("V3", &MobileHandler::V3)
      .field("one", &MobileHandler::one)
      .field("two", &MobileHandler::two)
      .field("three", &MobileHandler::three)
      .field("fill", &MobileHandler::fill)
      .field("imo", &MobileHandler::imo)
      .field("p1", &MobileHandler::p1)
      .field("p2", &MobileHandler::p2)
      .field("p3", &MobileHandler::p3)
      .field("fillerAnim", &MobileHandler::fillerAnim)
      .field("girl", &MobileHandler::girl)
      .field("Buttons1", &MobileHandler::Buttons1)
      .field("Buttons2", &MobileHandler::Buttons2)
      .field("Buttons3", &MobileHandler::Buttons3)
      .field("Buttons4", &MobileHandler::Buttons4)
      .field("recent", &MobileHandler::recent)
      .field("changedImg", &MobileHandler::changedImg)
      .op("Chat1", &MobileHandler::Chat1)
      .op("Chat2", &MobileHandler::Chat2)
      .op("text1", &MobileHandler::text1)
      .op("text2", &MobileHandler::text2)
      .op("HIDE", &MobileHandler::HIDE)
      .op("OnHideMid", &MobileHandler::OnHideMid)
      .op("OnHideMid2", &MobileHandler::OnHideMid2)
      .op("ToggleCase", &MobileHandler::ToggleCase)
      .op("On1Button", &MobileHandler::On1Button)
      .op("DLEY", &MobileHandler::DLEY)
      .op("dly", &MobileHandler::dly)
      .op("EmoCo", &MobileHandler::EmoCo);
}
TAPSTORY_CLASS(MobileHandler)

}  // namespace ts
