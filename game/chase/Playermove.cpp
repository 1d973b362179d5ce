/*
 * Moves the player in the physics step, in one of two ways. While canMove is true the joystick
 * drives it; otherwise, once MoveToNearestObstacle has picked a target, each step brings the
 * player closer until it is within stoppingDistance, and then the joystick takes over again. Other
 * scripts reach canMove through Instance, which is set at scene start.
 */
#include "game/chase/Playermove.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace ts {

void Playermove::onSceneStart() { Instance = this; }

void Playermove::onPhysicsStep() {
  const float dt = engine().deltaTime();
  if (canMove) {
    const float h = joystick->horizontal();
    const float v = joystick->vertical();
    const float f = std::max(v, 0.0f);  // pulling back never walks backwards
    SceneObject& self = object();
    // Uses the facing from before this step's turn, which is applied just below.
    self.setPosition(self.position() + self.forward() * (f * forwardSpeed * dt));
    const float turn = h * rotationSpeed * dt;
    // Full sideways stick at 30 degrees per second turns 0.6 degrees in a step of 0.02 seconds.
    self.setRotation(self.rotation() * glm::angleAxis(glm::radians(turn), kUp));
    animator->setBool("walk", v != 0.0f);
  } else if (movingTowardsObstacle) {
    stepTowardsObstacle(dt);
  }
}

void Playermove::stepTowardsObstacle(float dt) {
  engine().setTimeScale(1.0f);
  SceneObject& self = object();
  const Vec3 here = self.position();
  const Vec3 obstacle = nearestObstacle->position();
  // Taking the player's own height keeps the walk level and makes the stopping distance
  // horizontal.
  const Vec3 target(obstacle.x, here.y, obstacle.z);
  const Vec3 offset = target - here;
  if (glm::length(offset) > stoppingDistance) {
    // This holds the walk without ending it: movingTowardsObstacle stays true, so the walk goes on
    // once Stopmove is false.
    if (Stopmove) return;
    self.setPosition(moveTowards(here, target, forwardSpeed1 * dt));
    self.setRotation(rotateTowards(self.rotation(), lookRotation(offset), rotationSpeed1 * dt));
  } else {
    animator->setBool("walk", false);
    canMove = true;
    movingTowardsObstacle = false;
  }
}

void Playermove::MoveToNearestObstacle() {
  const std::vector<SceneObject*> obstacles = scene().findWithTag("Obstacle");
  if (obstacles.empty()) {
    Log::warning("No obstacles found with the 'Obstacle' tag.");
    return;
  }
  const Vec3 here = object().position();
  SceneObject* nearest = obstacles.front();
  float best = glm::distance(here, nearest->position());
  for (SceneObject* o : obstacles) {
    const float d = glm::distance(here, o->position());
    if (d < best) {  // equal distances keep the earlier one
      best = d;
      nearest = o;
    }
  }
  // The choice is kept until the next call, even if another obstacle becomes nearer on the way.
  nearestObstacle = nearest;
  // The physics step tests canMove first, so the walk would not start while it is true.
  canMove = false;
  movingTowardsObstacle = true;
}

void Playermove::StopMovement() { canMove = false; }

void Playermove::describe(ClassBinder<Playermove>& d) {
  d.field("forwardSpeed", &Playermove::forwardSpeed).optional()
      .field("forwardSpeed1", &Playermove::forwardSpeed1).optional()
      .field("joystick", &Playermove::joystick)
      .field("rotationSpeed", &Playermove::rotationSpeed).optional()
      .field("rotationSpeed1", &Playermove::rotationSpeed1).optional()
      .field("stoppingDistance", &Playermove::stoppingDistance).optional()
      .field("animator", &Playermove::animator)
      .field("canMove", &Playermove::canMove).optional()
      .field("Stopmove", &Playermove::Stopmove).optional()
      .op("MoveToNearestObstacle", &Playermove::MoveToNearestObstacle)
      .op("StopMovement", &Playermove::StopMovement);
}
TAPSTORY_CLASS(Playermove)

}  // namespace ts
