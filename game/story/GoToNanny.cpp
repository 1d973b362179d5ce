/*
 * Plays a scene in two timed sequences with the player between them. delay runs from scene start,
 * places the first pillow, walks the object to its target and ends by showing UI; funt then clears
 * UI and starts JUST, which places pillows 2 to 5 and shows twi. Animations, tweens and visibility
 * are tied together only by the waits, so a changed wait or tween length has to be matched by its
 * neighbours.
 */
#include "game/story/GoToNanny.h"

namespace ts {

void GoToNanny::onSceneStart() { start(delay()); }

// The controller on this script's own object; anim is a separate reference, and in JUST both
// receive "pickup".
AnimationController& GoToNanny::own() { return object().requireComponent<AnimationController>(); }

void GoToNanny::trigger(const Ref<SceneObject>& o, const char* name) {
  o->requireComponent<AnimationController>().setTrigger(name);
}

// Both bounds are inclusive: 1 and 4 hide children 1, 2, 3 and 4, and child 0 stays as it was. The
// couch must have a child at index last.
void GoToNanny::hideChildren(const Ref<SceneObject>& couch, size_t first, size_t last) {
  for (size_t i = first; i <= last; ++i) couch->childAt(i).setActive(false);
}

// Starts the second half; delay does not go on to it by itself.
void GoToNanny::funt() {
  hide(UI);
  hide(cam);
  start(JUST());
}

TimedSequence GoToNanny::delay() {
  co_await wait(2);
  hide(tut);
  anim->setTrigger("one");
  // Switched on 3.5 s before this controller gets its trigger "one".
  couch1->requireComponent<AnimationController>().setEnabled(true);
  co_await wait(1);
  co_await wait(0.5);
  show(hand);
  hide(pillo1);
  co_await wait(1);
  outline1->setEnabled(true);
  show(tap);
  co_await wait(0.5);
  outline1->bounce();
  hide(tap);
  co_await wait(0.5);
  anim->setTrigger("place1");
  trigger(couch1, "one");
  // Only x changes during these 2 s; the waits of 0.95 and 1.05 s below add up to the same time.
  tweens().moveX(object(), target->position().x, 2);
  co_await wait(0.95);
  // hand goes and the pillow comes back in one step, the reverse of the swap made when it was
  // picked up.
  hide(hand);
  show(pillo1);
  outline1->setEnabled(false);
  co_await wait(1.05);  // the sideways move has just ended
  tweens().rotate(object(), {0, 180, 0}, 0.2f);
  co_await wait(0.2);
  // x already matches the target, so this covers what is left in y and z.
  tweens().move(object(), target->position(), 1);
  co_await wait(1);
  own().setTrigger("cry");
  co_await wait(1);
  show(cam);
  co_await wait(1.5);
  // Reached 11.2 s after scene start.
  show(UI);
}

// After a 6 s lead-in, the four pillow rounds follow one pattern: pick up, outline, bounce, place,
// settle. They take 6, 6.3, 6.3 and 5.8 s, so twi shows 30.4 s after funt.
TimedSequence GoToNanny::JUST() {
  co_await wait(1);
  anim->setTrigger("pickup");
  own().setTrigger("pickup");
  co_await wait(4);
  object().childAt(0).setActive(false);
  hide(tear1);
  hide(tear2);
  show(baby);
  co_await wait(1);

  // Pillow 2.
  anim->setTrigger("two");
  // Parts of the old couch go and the next couch comes with no wait between, so the two changes
  // fall in the same step. Here four children are hidden; the later rounds hide three.
  hideChildren(couch1, 1, 4);
  show(couch2);
  trigger(baby, "fall1");
  co_await wait(1);
  co_await wait(0.5);
  show(hand);
  hide(pillo2);
  co_await wait(1);
  outline2->setEnabled(true);
  co_await wait(0.5);
  outline2->bounce();
  co_await wait(0.5);
  anim->setTrigger("place2");
  trigger(couch2, "one");
  // Shorter than the 0.8 s of the later rounds, which makes this round 6 s long instead of 6.3.
  co_await wait(0.5);
  hide(hand);
  show(pillo2);
  outline2->setEnabled(false);
  co_await wait(1);
  co_await wait(1);

  // Pillow 3.
  anim->setTrigger("three");
  hideChildren(couch2, 1, 3);
  show(couch3);
  trigger(baby, "fall2");
  co_await wait(1);
  co_await wait(0.5);
  show(hand);
  hide(pillo3);
  co_await wait(1);
  outline3->setEnabled(true);
  co_await wait(0.5);
  outline3->bounce();
  co_await wait(0.5);
  anim->setTrigger("place3");
  trigger(couch3, "one");
  co_await wait(0.8);
  hide(hand);
  show(pillo3);
  outline3->setEnabled(false);
  co_await wait(1);
  co_await wait(1);

  // Pillow 4.
  anim->setTrigger("four");
  hideChildren(couch3, 1, 3);
  show(couch4);
  trigger(baby, "fall3");
  co_await wait(1);
  co_await wait(0.5);
  show(hand);
  hide(pillo4);
  co_await wait(1);
  outline4->setEnabled(true);
  co_await wait(0.5);
  outline4->bounce();
  co_await wait(0.5);
  anim->setTrigger("place4");
  trigger(couch4, "one");
  co_await wait(0.8);
  hide(hand);
  show(pillo4);
  outline4->setEnabled(false);
  co_await wait(1);
  co_await wait(1);

  // Pillow 5.
  anim->setTrigger("five");
  hideChildren(couch4, 1, 3);
  show(couch5);
  trigger(baby, "fall4");
  co_await wait(1);
  co_await wait(0.5);
  show(hand);
  hide(pillo5);
  co_await wait(1);
  outline5->setEnabled(true);
  co_await wait(0.5);
  outline5->bounce();
  co_await wait(0.5);
  anim->setTrigger("place5");
  trigger(couch5, "one");
  co_await wait(0.8);
  hide(hand);
  show(pillo5);
  outline5->setEnabled(false);
  // The last round settles for 1.5 s rather than 2, as no further couch follows.
  co_await wait(1.5);
  show(twi);
}

// Only cam2 may be left unset: neither sequence touches it.
void GoToNanny::describe(ClassBinder<GoToNanny>& d) {
  d.field("target", &GoToNanny::target)
      .field("anim", &GoToNanny::anim)
      .field("cam", &GoToNanny::cam)
      .field("cam2", &GoToNanny::cam2).optional()
      .field("twi", &GoToNanny::twi)
      .field("UI", &GoToNanny::UI)
      .field("couch1", &GoToNanny::couch1)
      .field("couch2", &GoToNanny::couch2)
      .field("couch3", &GoToNanny::couch3)
      .field("couch4", &GoToNanny::couch4)
      .field("couch5", &GoToNanny::couch5)
      .field("baby", &GoToNanny::baby)
      .field("tear1", &GoToNanny::tear1)
      .field("tear2", &GoToNanny::tear2)
      .field("hand", &GoToNanny::hand)
      .field("pillo1", &GoToNanny::pillo1)
      .field("pillo2", &GoToNanny::pillo2)
      .field("pillo3", &GoToNanny::pillo3)
      .field("pillo4", &GoToNanny::pillo4)
      .field("pillo5", &GoToNanny::pillo5)
      .field("outline1", &GoToNanny::outline1)
      .field("outline2", &GoToNanny::outline2)
      .field("outline3", &GoToNanny::outline3)
      .field("outline4", &GoToNanny::outline4)
      .field("outline5", &GoToNanny::outline5)
      .field("tut", &GoToNanny::tut)
      .field("tap", &GoToNanny::tap)
      .op("funt", &GoToNanny::funt);
}
TAPSTORY_CLASS(GoToNanny)

}  // namespace ts
