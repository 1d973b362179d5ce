/*
 * Each frame either walks or holds still, as isPaused decides. When the shared PlayerCollider
 * raises its pause flag, onFrame starts PauseCo, which sets isPaused and clears both flags once
 * the wait is over.
 */
#include "game/chase/Waypoint_Mover.h"

#include <algorithm>

#include "engine/runtime/Engine.h"
#include "engine/scene/Instance.h"
#include "game/chase/PlayerCollider.h"

namespace ts {

void Waypoint_Mover::onSceneStart() { animator = object().getComponent<AnimationController>(); }

void Waypoint_Mover::onFrame() {
  if (instanceOf(PlayerCollider::Instance).pause && !isPaused) start(PauseCo());
  if (!isPaused) walk(engine().deltaTime());
}

void Waypoint_Mover::walk(float dt) {
  // With no waypoints, both the index below and the modulo at the end would be invalid.
  if (waypoints.empty()) return;
  SceneObject& self = object();
  const Vec3 goal = waypoints[static_cast<size_t>(currentWaypointIndex)]->position();
  const Vec3 here = self.position();
  const Vec3 toGoal = goal - here;
  const float length = glm::length(toGoal);
  Vec3 direction = length > 0.00001f ? toGoal / length : Vec3(0.0f);
  // Flattened, (0.6, 0.8, 0) becomes (0.6, 0, 0), which still gives the heading.
  direction.y = 0.0f;  // turns about the vertical only; not normalised again
  const Vec3 moved = moveTowards(here, goal, speed * dt);
  self.setPosition(moved);
  // A goal straight above or already reached leaves no heading, so the old rotation stays. At
  // speed 5 and dt 0.02 the turn covers 0.1 of what remains; the clamp stops a long frame from
  // passing 1.
  if (glm::dot(direction, direction) >= 1e-10f)
    self.setRotation(slerp(self.rotation(), lookRotation(direction), std::clamp(rotationSpeed * dt, 0.0f, 1.0f)));
  // Arrival has a tolerance of 0.1 units. With three waypoints, index 2 goes on to (2 + 1) % 3 =
  // 0.
  if (glm::distance(moved, goal) < 0.1f)
    currentWaypointIndex = (currentWaypointIndex + 1) % static_cast<int32_t>(waypoints.size());
}

TimedSequence Waypoint_Mover::PauseCo() {
  isPaused = true;
  animator->setBool("laugh", true);
  // Saved before the turn towards the player, so that the patrol heading can be restored after the
  // wait.
  originalLocalRotation = object().localRotation();
  const std::vector<SceneObject*> players = scene().findWithTag("Player");
  if (!players.empty())
    object().setRotation(lookRotation(players.front()->position() - object().position()));
  co_await wait(pauseDuration);
  object().setLocalRotation(originalLocalRotation);
  animator->setBool("laugh", false);
  // Both flags fall with no wait between them; if isPaused fell while pause was still up, onFrame
  // would start another pause.
  instanceOf(PlayerCollider::Instance).pause = false;
  isPaused = false;
}

void Waypoint_Mover::describe(ClassBinder<Waypoint_Mover>& d) {
  d.field("waypoints", &Waypoint_Mover::waypoints)
      .field("speed", &Waypoint_Mover::speed).optional()
      .field("rotationSpeed", &Waypoint_Mover::rotationSpeed).optional()
      .field("animator", &Waypoint_Mover::animator).optional()
      .field("pauseDuration", &Waypoint_Mover::pauseDuration).optional();
}
TAPSTORY_CLASS(Waypoint_Mover)

}  // namespace ts
