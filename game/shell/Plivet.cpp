#include "game/shell/Plivet.h"

#include "engine/runtime/Engine.h"
#include "game/shell/PublisherKit.h"

namespace ts {

void Plivet::onCreate() {
  PublisherKit::setUp();
  if (Instance.alive()) {
    object().removeComponentNow(*this);  // nothing of this one may run after this line
    return;
  }
  Instance = this;
  engine().keepAcrossLoads(object());
}

void Plivet::describe(ClassBinder<Plivet>&) {}
TAPSTORY_CLASS(Plivet)

}  // namespace ts
