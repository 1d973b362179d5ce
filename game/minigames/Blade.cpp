/*
 * Turns pointer input into a moving cutter: press and release switch the trail and collider, then
 * the body is placed under the pointer. The components are looked up once in onSceneStart, so
 * onFrame depends on that having run.
 */
#include "game/minigames/Blade.h"

#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"

namespace ts {

void Blade::onSceneStart() {
  rb = object().getComponent<PhysicsBody>();
  sc = object().getComponent<SphereCollider>();
  tr = object().getComponent<Trail>();
  rb.setLabel("rb");
  sc.setLabel("sc");
  tr.setLabel("tr");
}

void Blade::onFrame() {
  const Input& input = engine().input();
  if (input.pointerDown(0)) {
    tr->setEnabled(true);
    sc->setEnabled(true);
  }
  if (input.pointerUp(0)) {
    tr->setEnabled(false);
    sc->setEnabled(false);
  }
  const Camera* camera = Camera::view(engine());
  // Thrown after the switches above have taken effect, but before the body moves.
  if (!camera) throw SceneDataError("no camera in the scene to follow the pointer with");
  const Vec2 p = input.pointerPosition();
  rb->object().setPosition(camera->screenToWorldPoint({p.x, p.y, kDepth}));
}

void Blade::describe(ClassBinder<Blade>&) {}
TAPSTORY_CLASS(Blade)

}  // namespace ts
