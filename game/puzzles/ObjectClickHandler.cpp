/*
 * Passes taps on an object to the scene's ObjectMover and lights the object's outline, which the
 * mover switches off when the object jumps.
 */
#include "game/puzzles/ObjectClickHandler.h"

#include "engine/render/Outline.h"
#include "engine/runtime/Engine.h"
#include "game/puzzles/ObjectMover.h"

namespace ts {

void ObjectClickHandler::onSceneStart() {
  ObjectMover* found = nullptr;
  scene().visit([&](SceneObject& o) {
    // Keeps the first enabled mover on an active object; with none found the reference becomes
    // null and taps do nothing.
    if (found || !o.activeInHierarchy()) return;
    if (auto* m = o.getComponent<ObjectMover>(); m && m->enabled()) found = m;
  });
  objectMover = found;
}

void ObjectClickHandler::onTap() {
  if (!objectMover) return;
  objectMover->AddToList(object());
  Outline* outline = object().getComponent<Outline>();
  if (!outline) throw SceneDataError(object().path() + " has no Outline to show");
  outline->setEnabled(true);
}

void ObjectClickHandler::describe(ClassBinder<ObjectClickHandler>& d) {
  d.field("objectMover", &ObjectClickHandler::objectMover).optional();
}
TAPSTORY_CLASS(ObjectClickHandler)

}  // namespace ts
