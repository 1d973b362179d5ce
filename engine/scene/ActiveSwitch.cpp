/*
 * Both operations only forward to setActive on the owning object; the switch keeps no state of its
 * own.
 */
#include "engine/scene/ActiveSwitch.h"

#include "engine/scene/SceneObject.h"

namespace ts {

void ActiveSwitch::show() { object().setActive(true); }

void ActiveSwitch::hide() { object().setActive(false); }

void ActiveSwitch::describe(ClassBinder<ActiveSwitch>& d) {
  d.op("show", &ActiveSwitch::show).op("hide", &ActiveSwitch::hide);
}
TAPSTORY_CLASS(ActiveSwitch)

}  // namespace ts
