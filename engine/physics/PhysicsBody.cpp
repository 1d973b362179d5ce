/*
 * Holds the velocities and impulses that scripts ask for until the physics world takes them at its
 * next sync; after a step the world writes the simulated velocities back into the same members.
 */
#include "engine/physics/PhysicsBody.h"

namespace ts {

Vec3 PhysicsBody::velocity() const { return velocity_; }

void PhysicsBody::setVelocity(Vec3 v) {
  velocity_ = v;
  // Without this mark the sync would ignore the new value and the write-back would replace it.
  velocityWritten_ = true;
}

Vec3 PhysicsBody::angularVelocity() const { return angularVelocity_; }

void PhysicsBody::setAngularVelocity(Vec3 w) {
  angularVelocity_ = w;
  velocityWritten_ = true;
}

// Calls add up until the sync applies the sum and resets it to zero.
void PhysicsBody::addImpulse(Vec3 impulse) { pendingImpulse_ += impulse; }

void PhysicsBody::describe(ClassBinder<PhysicsBody>& d) {
  d.field("mass", &PhysicsBody::mass).optional().atLeast(0.0)
      .field("drag", &PhysicsBody::drag).optional().atLeast(0.0)
      .field("angularDrag", &PhysicsBody::angularDrag).optional().atLeast(0.0)
      .field("useGravity", &PhysicsBody::useGravity).optional()
      .field("isKinematic", &PhysicsBody::isKinematic).optional();
}
TAPSTORY_CLASS(PhysicsBody)

}  // namespace ts
