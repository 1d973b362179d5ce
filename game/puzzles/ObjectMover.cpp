/*
 * Runs a match-three selection: taps fill activeList through AddToList, and onFrame judges the
 * list once it holds three. Equal tags on the first two start JumpToPositions, different ones
 * start VibrateInPlace, and both release the selection with ClearActiveList. After a jump's
 * release, onFrame starts delay1, which turns the match count into an animation trigger. The flags
 * end and onn keep one group from being judged twice, and jumping_ holds back taps during a jump.
 */
#include "game/puzzles/ObjectMover.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/physics/PhysicsBody.h"
#include "engine/render/Outline.h"
#include "engine/runtime/Engine.h"
#include "game/puzzles/ObjectClickHandler.h"

namespace ts {

namespace {

template <class T>
T& required(SceneObject& o, const char* what) {
  T* c = o.getComponent<T>();
  if (!c) throw SceneDataError(o.path() + " has no " + what);
  return *c;
}

}  // namespace

ObjectMover::Places& ObjectMover::placesOf(int colour) {
  // Index order must match kColours and placesName: 0 is red with listOne, 1 is green with
  // listThree, and listTwo has no index. The index is not range-checked.
  Places* lists[9] = {&listOne, &listThree, &listFour, &listFive, &listSix,
                      &listSeven, &listEight, &listNine, &listTen};
  return *lists[colour];
}

const char* ObjectMover::placesName(int colour) {
  static constexpr const char* names[9] = {"listOne", "listThree", "listFour", "listFive", "listSix",
                                           "listSeven", "listEight", "listNine", "listTen"};
  return names[colour];
}

void ObjectMover::onSceneStart() {
  tagToListMap.clear();
  for (int i = 0; i < 9; ++i) tagToListMap.emplace(kColours[i], &placesOf(i));
  activeList.clear();
  activeList.reserve(8);
  start(delay());
}

void ObjectMover::onFrame() {
  // The development shortcut: the secondary pointer button (never a touch).
  if (engine().input().pointerDown(1)) {
    // With no match counted, the first press sets the count to 1 and fires "exit"; the next press
    // finds 1 and fires "win".
    if (value != 0) {
      anim->setTrigger("win");
    } else {
      value = 1;
      anim->setTrigger("exit");
    }
  }
  if (activeList.size() == 3) {
    const std::string& key = activeList[0]->tag();
    if (activeList[0]->tag() == activeList[1]->tag()) {
      auto it = tagToListMap.find(key);
      if (it == tagToListMap.end()) return;
      // The three stay in activeList for the whole jump, so this test is reached in frame after
      // frame; end lets only the first one count the match and start the jump.
      if (!end) {
        end = true;
        value += 1;
        start(JumpToPositions(*it->second));
      }
    } else if (!onn) {
      start(VibrateInPlace());
    }
  } else {
    // Reached once the jump has emptied the selection: the first such frame starts the result, and
    // clearing end makes room for the next match.
    if (end) start(delay1());
    end = false;
    // Taps kept while a group jumped join the selection now that its result has started.
    if (!jumping_ && !waiting_.empty()) {
      std::vector<Ref<SceneObject>> waiting;
      waiting.swap(waiting_);
      for (const Ref<SceneObject>& o : waiting)
        if (SceneObject* obj = o.tryGet()) AddToList(*obj);
    }
  }
}

void ObjectMover::grow(SceneObject& obj) {
  tweens().scale(obj, obj.localScale() * scaleUpFactor, scaleDuration);
}

void ObjectMover::AddToList(SceneObject& obj) {
  auto has = [&](const std::vector<Ref<SceneObject>>& l) {
    return std::any_of(l.begin(), l.end(), [&](const Ref<SceneObject>& r) { return r == &obj; });
  };
  // A second tap on a selected object is ignored, so one object cannot fill two of the three
  // places.
  if (has(activeList)) return;
  // A jump moves exactly the three it computed arcs for: later taps wait for its end.
  if (jumping_) {
    if (!has(waiting_)) waiting_.emplace_back(obj);
    return;
  }
  activeList.emplace_back(obj);
  grow(obj);
}

int32_t ObjectMover::FindNearestPositionIndex(Vec3 startPosition, const Places& targets,
                                              const std::vector<char>& usedTargets) const {
  float best = 3.4028235e38f;
  int32_t result = -1;
  for (size_t i = 0; i < targets.size(); ++i) {
    // A usedTargets list shorter than targets leaves the rest free, so an empty one makes all
    // places eligible.
    if (i < usedTargets.size() && usedTargets[i]) continue;
    const float d = glm::distance(startPosition, targets[i]->position());
    // Strictly nearer wins, so of two equally distant places the lower index is kept; -1 comes
    // back if no place was eligible.
    if (d < best) {
      best = d;
      result = static_cast<int32_t>(i);
    }
  }
  return result;
}

void ObjectMover::ClearActiveList() {
  // Dividing reverses the growth: a scale of 1 became 1.1 and returns to 1. References that no
  // longer resolve are skipped.
  for (const Ref<SceneObject>& o : activeList)
    if (SceneObject* obj = o.tryGet()) tweens().scale(*obj, obj->localScale() / scaleUpFactor, scaleDuration);
  activeList.clear();
}

TimedSequence ObjectMover::JumpToPositions(Places& targetList) {
  jumping_ = true;
  struct Jump {
    Ref<SceneObject> object;
    Vec3 from, to;
  };
  std::vector<Jump> jumps;
  std::vector<char> used(targetList.size(), 0);
  // Start and landing points are fixed here, and each chosen place is marked used so that the
  // three land apart while unmarked places remain.
  for (const Ref<SceneObject>& o : activeList) {
    const Vec3 start = o->position();
    int32_t k = FindNearestPositionIndex(start, targetList, used);
    // More objects than places (the loader demands three per colour in use): the nearest
    // place again rather than none.
    if (k < 0) k = FindNearestPositionIndex(start, targetList, {});
    jumps.push_back({o, start, targetList[static_cast<size_t>(k)]->position()});
    used[static_cast<size_t>(k)] = 1;
  }
  float elapsed = 0.0f;
  // A jumpDuration of 0 skips the loop, so the division below is never by zero.
  while (elapsed < jumpDuration) {
    const float t = elapsed / jumpDuration;
    for (const Jump& j : jumps) {
      PhysicsBody& body = required<PhysicsBody>(*j.object, "PhysicsBody");
      body.useGravity = true;
      body.isKinematic = false;
      // The arc is written, not simulated: gravity's pull over the flight would otherwise be
      // kept as speed and fling the toy off its place when it lands.
      body.setVelocity(Vec3(0.0f));
      body.setAngularVelocity(Vec3(0.0f));
      required<Outline>(*j.object, "Outline").setEnabled(false);
      // The height term is zero at t = 0 and t = 1 and peaks halfway: with jumpHeight 2, t = 0.5
      // gives 4 * 2 * 0.25 = 2 and t = 0.25 gives 1.5.
      j.object->setPosition(j.from + (j.to - j.from) * std::clamp(t, 0.0f, 1.0f) +
                            Vec3(0.0f, 4.0f * jumpHeight * (t - t * t), 0.0f));
    }
    elapsed += engine().deltaTime();
    co_await nextFrame();
  }
  for (const Jump& j : jumps) {
    const int32_t k = FindNearestPositionIndex(j.object->position(), targetList, {});
    SceneObject& place = *targetList[static_cast<size_t>(k)];
    // The loop ends short of t = 1, so the exact landing point is written here.
    j.object->setPosition(j.to);
    j.object->setRotation(place.rotation());
    j.object->setLocalScale(place.localScale());
    if (PhysicsBody* body = j.object->getComponent<PhysicsBody>()) {
      body->setVelocity(Vec3(0.0f));
      body->setAngularVelocity(Vec3(0.0f));
    }
  }
  ClearActiveList();
  jumping_ = false;
  co_await wait(1);
}

TimedSequence ObjectMover::VibrateInPlace() {
  // Copies of the references, because the selection may change while the shake is suspended
  // between frames.
  const Ref<SceneObject> a = activeList[0];
  const Ref<SceneObject> b = activeList[1];
  const Vec3 p0 = a->position();
  const Vec3 p1 = b->position();
  float elapsed = 0.0f;
  Random& random = engine().random();
  while (elapsed < vibrationDuration) {
    const Vec2 r0 = random.insideUnitCircle();
    a->setPosition(p0 + Vec3(r0.x * vibrationIntensity, r0.y * vibrationIntensity, 0.0f));
    const Vec2 r1 = random.insideUnitCircle();
    b->setPosition(p1 + Vec3(r1.x * vibrationIntensity, r1.y * vibrationIntensity, 0.0f));
    elapsed += engine().deltaTime();
    // Raised inside the loop and lowered after the release, so onFrame does not start a second
    // shake on the same three.
    onn = true;
    co_await nextFrame();
  }
  a->setPosition(p0);
  b->setPosition(p1);
  ClearActiveList();
  onn = false;
}

// Opening timeline, counted from the scene start: bodies are tuned at 2 s, anim is enabled and em
// shown at 3 s, one is hidden at 4.5 s and two at 6.5 s.
TimedSequence ObjectMover::delay() {
  co_await wait(2);
  auto tune = [](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
      if (auto* body = dynamic_cast<PhysicsBody*>(c.get()); body && !body->removed()) {
        body->mass = 2.0f;
        body->angularDrag = 0.0f;
      }
  };
  auto visit = [&](auto& self, SceneObject& o) -> void {
    tune(o);
    for (const auto& child : o.children()) self(self, *child);
  };
  visit(visit, *parent);
  co_await wait(1);
  anim->setEnabled(true);
  show(em);
  co_await wait(1.5);
  hide(one);
  co_await wait(2);
  hide(two);
  co_await wait(2.5);
}

TimedSequence ObjectMover::delay1() {
  co_await wait(1);
  co_await wait(1);
  // Only these three exact counts fire a trigger; a count of 2 or 3, for example, passes without
  // one.
  if (value == 25) anim->setTrigger("win");
  else if (value == 4) anim->setTrigger("exit");
  else if (value == 1) anim->setTrigger("cool");
  co_await wait(2);
}

// Every colour that a tappable object of the scene wears needs three places.
void ObjectMover::checkPlaces(LoadContext& ctx) {
  int used[9] = {};
  scene().visit([&](SceneObject& o) {
    if (!o.getComponent<ObjectClickHandler>()) return;
    for (int i = 0; i < 9; ++i)
      if (o.tag() == ObjectMover::kColours[i]) ++used[i];
  });
  for (int i = 0; i < 9; ++i) {
    const size_t have = placesOf(i).size();
    // A colour nobody wears may have an empty list; four red objects with two places in listOne
    // are reported under listOne.
    if (used[i] > 0 && have < 3)
      ctx.fieldError(ObjectMover::placesName(i),
                     "list too short: colour \"" + std::string(ObjectMover::kColours[i]) + "\" is worn by " +
                         std::to_string(used[i]) + " tappable objects and needs at least 3 places, has " +
                         std::to_string(have));
  }
}

void ObjectMover::describe(ClassBinder<ObjectMover>& d) {
  // The sequences use anim, one, two, parent and em without a null test, so these must stay
  // required.
  d.field("listOne", &ObjectMover::listOne).optional()
      .field("listTwo", &ObjectMover::listTwo).optional()
      .field("listThree", &ObjectMover::listThree).optional()
      .field("listFour", &ObjectMover::listFour).optional()
      .field("listFive", &ObjectMover::listFive).optional()
      .field("listSix", &ObjectMover::listSix).optional()
      .field("listSeven", &ObjectMover::listSeven).optional()
      .field("listEight", &ObjectMover::listEight).optional()
      .field("listNine", &ObjectMover::listNine).optional()
      .field("listTen", &ObjectMover::listTen).optional()
      .field("jumpDuration", &ObjectMover::jumpDuration).optional().atLeast(0)
      .field("vibrationDuration", &ObjectMover::vibrationDuration).optional().atLeast(0)
      .field("vibrationIntensity", &ObjectMover::vibrationIntensity).optional()
      .field("jumpHeight", &ObjectMover::jumpHeight).optional()
      .field("scaleUpFactor", &ObjectMover::scaleUpFactor).optional()
      .field("scaleDuration", &ObjectMover::scaleDuration).optional().atLeast(0)
      .field("end", &ObjectMover::end).optional()
      .field("anim", &ObjectMover::anim)
      .field("value", &ObjectMover::value).optional()
      .field("mover", &ObjectMover::mover).optional()
      .field("basket", &ObjectMover::basket).optional()
      .field("camera", &ObjectMover::camera).optional()
      .field("target", &ObjectMover::target).optional()
      .field("one", &ObjectMover::one)
      .field("two", &ObjectMover::two)
      .field("parent", &ObjectMover::parent)
      .field("em", &ObjectMover::em)
      .field("face", &ObjectMover::face).optional()
      .field("hair", &ObjectMover::hair).optional()
      .check(&ObjectMover::checkPlaces);
}
TAPSTORY_CLASS(ObjectMover)

}  // namespace ts
