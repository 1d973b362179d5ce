/*
 * Collects objects into one list per tag and, when a list holds exactly three, takes them through
 * a chain of tweens: CheckList swells them, fly carries them to the slots and settle pins them
 * there. Each object's journey is a Flight record that the later steps find by index. onSceneStart
 * must run before AddToList, since it fills the tag map.
 */
#include "game/puzzles/ListManager.h"

#include <algorithm>
#include <charconv>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/Tween.h"

namespace ts {

ListManager::Counted& ListManager::listOf(int kind) {
  // The kind counts from 1 and is not range-checked: 1 gives list1, 12 gives list12.
  Counted* lists[12] = {&list1, &list2, &list3, &list4, &list5, &list6,
                        &list7, &list8, &list9, &list10, &list11, &list12};
  return *lists[kind - 1];
}

void ListManager::onSceneStart() {
  tagToListMap.clear();
  for (int n = 1; n <= 12; ++n) tagToListMap.emplace("Tag" + std::to_string(n), &listOf(n));
}

void ListManager::AddToList(SceneObject& obj) {
  auto it = tagToListMap.find(obj.tag());
  if (it == tagToListMap.end()) {
    Log::warning("Object tag not recognized: " + obj.tag());
    return;
  }
  it->second->emplace_back(obj);
  CheckList(*it->second, it->first);
}

uint32_t ListManager::claim() {
  // Reuses a finished record before growing the vector. The caller must fill the record with free
  // = false before the next claim, or the same index is handed out again.
  for (uint32_t i = 0; i < flights_.size(); ++i)
    if (flights_[i].free) return i;
  flights_.emplace_back();
  return static_cast<uint32_t>(flights_.size() - 1);
}

void ListManager::CheckList(Counted& list, const std::string& tag) {
  // Sizes other than three start nothing, so a fourth object added while three are in flight waits
  // in the list for the next group.
  if (list.size() != 3) return;
  int n = 0;
  // Skips the three letters of "Tag": "Tag12" parses to 12 and picks positionList entry 11.
  std::from_chars(tag.data() + 3, tag.data() + tag.size(), n);
  SceneObject& holder = *positionList[static_cast<size_t>(n - 1)];
  for (size_t i = 0; i < 3; ++i) {
    if (i >= holder.children().size())
      throw SceneDataError(holder.path() + " has " + std::to_string(holder.children().size()) +
                           " slots, needs 3");
    SceneObject& o = *list[i];
    const uint32_t f = claim();
    flights_[f] = {Ref<SceneObject>(o), Ref<SceneObject>(*holder.children()[i]), o.localScale(), &list, false};
    // The index is captured, not a reference, because claim may reallocate flights_. A resting
    // scale of 2 swells to 2.2 here and returns to 2 during fly.
    tweens().scale(o, o.localScale() * 1.1f, 1.0f).onComplete([this, f] { fly(f); });
  }
}

void ListManager::fly(uint32_t f) {
  Flight& flight = flights_[f];
  SceneObject* o = flight.object.tryGet();
  SceneObject* slot = flight.slot.tryGet();
  if (!o || !slot) {
    flight.free = true;
    return;
  }
  tweens().move(*o, slot->position(), 1.0f);
  tweens().rotateTo(*o, slot->rotation(), 1.0f);
  // The three tweens last one second each, so the completion of this one stands for them all.
  tweens().scale(*o, flight.rest, 1.0f).onComplete([this, f] { settle(f); });
}

void ListManager::settle(uint32_t f) {
  Flight& flight = flights_[f];
  flight.free = true;
  SceneObject* o = flight.object.tryGet();
  SceneObject* slot = flight.slot.tryGet();
  if (!o || !slot) return;
  // Kinematic, so that physics no longer moves the object off its slot.
  if (PhysicsBody* body = o->getComponent<PhysicsBody>()) body->isKinematic = true;
  o->setPosition(slot->position());
  o->setRotation(slot->rotation());
  // Each object removes only itself (the first entry of it, should it be counted twice).
  auto& l = *flight.list;
  auto it = std::find_if(l.begin(), l.end(), [&](const Ref<SceneObject>& r) { return r == o; });
  if (it != l.end()) l.erase(it);
}

// Twelve holders of at least three slots each, as the slot table promises.
void ListManager::checkSlots(LoadContext& ctx) {
  for (size_t i = 0; i < positionList.size() && i < 12; ++i) {
    const SceneObject* holder = positionList[i].tryGet();
    if (holder && holder->children().size() < 3)
      ctx.fieldError("positionList", "entry " + std::to_string(i) + " (" + holder->path() + ", kind Tag" +
                                         std::to_string(i + 1) + "): a slot holder needs at least 3 slots, has " +
                                         std::to_string(holder->children().size()));
  }
}

void ListManager::describe(ClassBinder<ListManager>& d) {
  d.field("list1", &ListManager::list1).optional()
      .field("list2", &ListManager::list2).optional()
      .field("list3", &ListManager::list3).optional()
      .field("list4", &ListManager::list4).optional()
      .field("list5", &ListManager::list5).optional()
      .field("list6", &ListManager::list6).optional()
      .field("list7", &ListManager::list7).optional()
      .field("list8", &ListManager::list8).optional()
      .field("list9", &ListManager::list9).optional()
      .field("list10", &ListManager::list10).optional()
      .field("list11", &ListManager::list11).optional()
      .field("list12", &ListManager::list12).optional()
      .field("positionList", &ListManager::positionList).minLength(12)
      .check(&ListManager::checkSlots);
}
TAPSTORY_CLASS(ListManager)

}  // namespace ts
