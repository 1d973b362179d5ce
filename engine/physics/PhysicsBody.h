#pragma once
// PhysicsBody: makes the colliders of its object (and of children without a body of their
// own) take part in the simulation.
//
// A dynamic body (isKinematic false) is moved by the simulation: gravity (when useGravity),
// velocity, collisions; after each step its object's world position and rotation are
// written from it. A position or rotation that a script writes to the object directly is
// taken into the simulation at the next step (a teleport; velocity is kept).
// A kinematic body is moved only by scripts writing its object's placement; it pushes
// dynamic bodies and reports contacts with everything, static colliders included.
//
// With several colliders on a dynamic body's object, the first enabled one carries the
// mass; the others follow the object like kinematic ones.
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class PhysicsBody : public Component {
 public:
  float mass = 1.0f;         // kilograms, at least 0 (0 on a dynamic body: 1)
  float drag = 0.0f;         // linear damping, per second
  float angularDrag = 0.05f; // angular damping, per second
  bool useGravity = true;    // -9.81 units/s² along world Y
  bool isKinematic = false;

  // World units per second; on a kinematic body the velocity is that of the last step.
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  // Radians per second about world axes.
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // An impulse (mass × velocity change) at the centre, applied at the next step.
  void addImpulse(Vec3 impulse);

  static void describe(ClassBinder<PhysicsBody>& d);

 private:
  friend class PhysicsWorld;
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 pendingImpulse_{0.0f};
  bool velocityWritten_ = false;
};

}  // namespace ts
