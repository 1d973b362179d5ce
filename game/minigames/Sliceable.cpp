/*
 * An item ends in one of two ways, by falling or by touching a Blade, and gone_ lets just the
 * first take effect.
 */
#include "game/minigames/Sliceable.h"

#include "engine/runtime/Engine.h"
#include "game/minigames/Blade.h"

namespace ts {

void Sliceable::onFrame() {
  if (!gone_ && object().position().y < fallLimit) {
    gone_ = true;
    scene().destroy(object());
  }
}

void Sliceable::onContactBegin(SceneObject& other) {
  if (gone_ || !other.getComponent<Blade>()) return;
  // Set before anything else happens, so a further contact cannot replay the burst or raise
  // onSliced again.
  gone_ = true;
  if (Particles* fx = effect.tryGet()) {
    fx->object().setPosition(object().position());
    fx->play();
  }
  scene().destroy(object());
  onSliced.raise();
}

void Sliceable::describe(ClassBinder<Sliceable>& d) {
  d.field("effect", &Sliceable::effect).optional()
      .field("onSliced", &Sliceable::onSliced).optional()
      .field("fallLimit", &Sliceable::fallLimit).optional();
}
TAPSTORY_CLASS(Sliceable)

}  // namespace ts
