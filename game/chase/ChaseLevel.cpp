/*
 * Decides how the chase ends and keeps the player out of the walls. The cone's check each frame
 * and contact with a "Player" object lead to Lose and Win, which both stop the player through
 * Playermove and pass a panel to the inherited end. The physics step is separate: it corrects the
 * position the walk has left.
 */
#include "game/chase/ChaseLevel.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "engine/scene/Instance.h"
#include "game/chase/Playermove.h"

namespace ts {

void ChaseLevel::onFrame() {
  // Lose() has its own ended() test, but without this one a cone noticing the player after a win
  // would still change the line.
  if (ended() || !cone->detected()) return;
  if (reason && !seenText.empty()) reason->setText(seenText);
  Lose();
}

void ChaseLevel::onPhysicsStep() {
  SceneObject& p = *player;
  Vec3 at = p.position();
  bool moved = false;
  for (const Ref<BoxCollider>& wall : walls) {
    if (!wall->isActiveAndEnabled()) continue;
    const Bounds b = wall->bounds();
    // The footprint counts as twice its radius tall: with radius 0.4 and the player at height 0, a
    // wall starting above 0.8 is passed under.
    if (at.y > b.max.y || at.y + 2.0f * playerRadius < b.min.y) continue;  // above or below it
    // The nearest point of the wall's floor plan to the footprint's centre.
    const float nx = std::clamp(at.x, b.min.x, b.max.x);
    const float nz = std::clamp(at.z, b.min.z, b.max.z);
    const Vec2 away(at.x - nx, at.z - nz);
    const float d = glm::length(away);
    if (d >= playerRadius) continue;
    if (d > 0.0f) {
      // With radius 0.4 and the centre 0.3 from the wall, the push is 0.1 straight away from it.
      // Its y is the floor's z.
      const Vec2 push = away / d * (playerRadius - d);
      at.x += push.x;
      at.z += push.y;
    } else {
      // The centre inside the rectangle: out by the nearest side.
      const float left = at.x - b.min.x, right = b.max.x - at.x;
      const float back = at.z - b.min.z, front = b.max.z - at.z;
      // m is a copy of one of the four, so the exact comparisons below are sound; on a tie the
      // earlier test wins.
      const float m = std::min({left, right, back, front});
      if (m == left) at.x = b.min.x - playerRadius;
      else if (m == right) at.x = b.max.x + playerRadius;
      else if (m == back) at.z = b.min.z - playerRadius;
      else at.z = b.max.z + playerRadius;
    }
    moved = true;
  }
  if (moved) p.setPosition(at);
}

void ChaseLevel::onContactBegin(SceneObject& other) {
  if (other.compareTag("Player")) Win();
}

void ChaseLevel::Win() {
  if (ended()) return;
  instanceOf(Playermove::Instance).StopMovement();
  end(winOb, panelDelay);
}

void ChaseLevel::Lose() {
  if (ended()) return;
  instanceOf(Playermove::Instance).StopMovement();
  end(looseOb, panelDelay);
}

void ChaseLevel::describe(ClassBinder<ChaseLevel>& d) {
  d.field("winOb", &ChaseLevel::winOb)
      .field("looseOb", &ChaseLevel::looseOb)
      .field("cone", &ChaseLevel::cone)
      .field("panelDelay", &ChaseLevel::panelDelay).optional().atLeast(0.0)
      .field("player", &ChaseLevel::player)
      .field("walls", &ChaseLevel::walls).optional()
      .field("playerRadius", &ChaseLevel::playerRadius).optional().atLeast(0.0)
      .field("reason", &ChaseLevel::reason).optional()
      .field("seenText", &ChaseLevel::seenText).optional()
      .op("Win", &ChaseLevel::Win)
      .op("Lose", &ChaseLevel::Lose)
      .op("Continue", &ChaseLevel::Continue)
      .op("Retry", &ChaseLevel::Retry);
}
TAPSTORY_CLASS(ChaseLevel)

}  // namespace ts
