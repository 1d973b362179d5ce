/*
 * Holds a puzzle object still until it is tapped, then slides it forward, hands it to gravity and
 * reports it to the ListManager.
 */
#include "game/puzzles/ObjectClic.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/runtime/Engine.h"
#include "game/puzzles/ListManager.h"

namespace ts {

namespace {

PhysicsBody& bodyOf(SceneObject& o) {
  PhysicsBody* b = o.getComponent<PhysicsBody>();
  if (!b) throw SceneDataError(o.path() + " has no PhysicsBody");
  return *b;
}

}  // namespace

void ObjectClic::onSceneStart() { bodyOf(object()).isKinematic = true; }

void ObjectClic::onTap() {
  if (!listManager) {
    Log::error("ListManager not found!");
    return;
  }
  if (object().position().y >= kRestHeight) start(delay());
  tweens().moveZ(object(), kFrontZ, 0.5f);
}

TimedSequence ObjectClic::delay() {
  // Matches the half-second slide, so the body turns dynamic only as the slide ends; the count
  // follows 1.5 s after the tap.
  co_await wait(0.5);
  PhysicsBody& body = bodyOf(object());
  body.useGravity = true;
  body.isKinematic = false;
  co_await wait(1);
  listManager->AddToList(object());
}

void ObjectClic::describe(ClassBinder<ObjectClic>& d) {
  d.field("listManager", &ObjectClic::listManager).optional();
}
TAPSTORY_CLASS(ObjectClic)

}  // namespace ts
