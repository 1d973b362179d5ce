#include "game/phone/ChatColumn.h"

#include <algorithm>

namespace ts {

namespace {

void moveSubtree(SceneObject& o, float dy) {
  if (ScreenRect* r = o.getComponent<ScreenRect>()) r->position.y += dy;
  for (const auto& c : o.children()) moveSubtree(*c, dy);
}

// A bubble's rectangle may be removed by another script after the bubble joined the
// column: the throw names the bubble and ends this layout, not the game.
ScreenRect& rectOf(const SceneObject& o) { return o.requireComponent<ScreenRect>(); }

void placeAt(SceneObject& o, float centreY) {
  float dy = centreY - rectOf(o).position.y;
  if (dy != 0.0f) moveSubtree(o, dy);
}

}  // namespace

// At creation, so that the one allocation falls in the scene's load, not in a frame of play.
void ChatColumn::onCreate() { shown_.reserve(object().children().size()); }

void ChatColumn::onSceneStart() { layout(); }

void ChatColumn::onFrame() { layout(); }

void ChatColumn::layout() {
  SceneObject& column = object();
  const ScreenRect& area = rectOf(column);

  // Hidden ones leave the order; new ones join at its end, in child order.
  std::erase_if(shown_, [](const Ref<SceneObject>& o) { return !o.alive() || !o->activeSelf(); });
  for (const auto& child : column.children()) {
    // A child with no rectangle (a decoration) is not a bubble and never joins.
    if (!child->activeSelf() || !child->getComponent<ScreenRect>()) continue;
    bool known = std::any_of(shown_.begin(), shown_.end(),
                             [&](const Ref<SceneObject>& o) { return o.tryGet() == child.get(); });
    if (!known) shown_.emplace_back(child.get());
  }

  // The newest bubbles that fit, from the top down; older ones go out of sight whole (the
  // overlay cannot clip a bubble in half).
  const float height = area.size.y;
  size_t first = shown_.size();
  float used = 0.0f;
  while (first > 0) {
    float h = rectOf(*shown_[first - 1]).size.y + (first < shown_.size() ? spacing : 0.0f);
    if (used + h > height && first < shown_.size()) break;
    used += h;
    --first;
  }
  float y = area.position.y + height * 0.5f;
  for (size_t i = 0; i < shown_.size(); ++i) {
    SceneObject& o = *shown_[i];
    if (i < first) {
      placeAt(o, kOutOfSight);
      continue;
    }
    const float h = rectOf(o).size.y;
    placeAt(o, y - h * 0.5f);
    y -= h + spacing;
  }
}

void ChatColumn::describe(ClassBinder<ChatColumn>& d) {
  d.field("spacing", &ChatColumn::spacing).optional();
}
TAPSTORY_CLASS(ChatColumn)

}  // namespace ts
