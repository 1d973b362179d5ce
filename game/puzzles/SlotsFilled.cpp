/*
 * Compares piece positions with slot positions each frame until all slots are covered, then raises
 * the event and stops checking.
 */
#include "game/puzzles/SlotsFilled.h"

#include <glm/geometric.hpp>

#include "engine/runtime/Engine.h"

namespace ts {

void SlotsFilled::onFrame() {
  if (filled_) return;
  const auto& all = pieces->children();
  for (const Ref<SceneObject>& h : holders) {
    const auto& slots = h->children();
    for (size_t i = 0; i < 3 && i < slots.size(); ++i) {
      const Vec3 p = slots[i]->position();
      bool taken = false;
      for (const auto& piece : all)
        if (glm::distance(piece->position(), p) <= tolerance) {
          taken = true;
          break;
        }
      // One empty slot is enough to end this frame's check; the search starts afresh next frame.
      if (!taken) return;
    }
  }
  // Set before the event, so the flag already holds while listeners run.
  filled_ = true;
  onFilled.raise();
}

void SlotsFilled::describe(ClassBinder<SlotsFilled>& d) {
  d.field("holders", &SlotsFilled::holders).minLength(1)
      .field("pieces", &SlotsFilled::pieces)
      .field("onFilled", &SlotsFilled::onFilled)
      .field("tolerance", &SlotsFilled::tolerance).optional().atLeast(0);
}
TAPSTORY_CLASS(SlotsFilled)

}  // namespace ts
