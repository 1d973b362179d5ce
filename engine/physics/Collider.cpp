/*
 * Computes the world bounds of the three shapes, finds the body a collider belongs to, and ties
 * registration in the physics world to attaching and detaching. The bounds are worked out from the
 * object's present placement and do not need the physics world.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace ts {

namespace {

float maxAbs(float a, float b) { return std::max(std::abs(a), std::abs(b)); }

}  // namespace

Bounds Collider::bounds() const {
  const SceneObject& o = object();
  const Vec3 scale = o.lossyScale();
  const Quat rot = o.rotation();
  // The offset is scaled, then rotated, then moved; another order would misplace the centre of a
  // turned or unevenly scaled object.
  const Vec3 c = o.position() + rot * (center * scale);
  Vec3 half(0.0f);
  switch (shape()) {
    case Shape::Box: {
      const Vec3 h = glm::abs(static_cast<const BoxCollider*>(this)->size * scale) * 0.5f;
      const glm::mat3 m = glm::mat3_cast(rot);
      // Each world axis sums the projections of the three box axes. A unit cube turned 45 degrees
      // about Z gets about 0.354 + 0.354 = 0.707 on x and y, and 0.5 on z.
      for (int i = 0; i < 3; ++i)
        half[i] = std::abs(m[0][i]) * h.x + std::abs(m[1][i]) * h.y + std::abs(m[2][i]) * h.z;
      break;
    }
    case Shape::Sphere: {
      const float r = static_cast<const SphereCollider*>(this)->radius *
                      std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
      half = Vec3(r);
      break;
    }
    case Shape::Capsule: {
      const auto* cap = static_cast<const CapsuleCollider*>(this);
      const int axis = std::clamp(cap->direction, 0, 2);
      const float across = maxAbs(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      const float r = cap->radius * across;
      // Half the straight part between the end caps: height 2 and radius 0.5 give 0.5. A height
      // below twice the radius gives 0, which leaves a sphere.
      const float halfLine = std::max(0.0f, cap->height * std::abs(scale[axis]) * 0.5f - r);
      Vec3 a(0.0f);
      a[axis] = halfLine;
      // Just the inner segment is rotated; the caps reach r in every direction whatever the
      // rotation.
      half = glm::abs(rot * a) + Vec3(r);
      break;
    }
  }
  return {c - half, c + half};
}

PhysicsBody* Collider::attachedBody() const {
  // The search starts at the object itself and does not look at whether the body is enabled; the
  // physics world decides that when it picks a mode.
  for (SceneObject* o = &object(); o; o = o->parent())
    if (PhysicsBody* b = o->getComponent<PhysicsBody>()) return b;
  return nullptr;
}

SceneObject& Collider::contactObject() const {
  PhysicsBody* b = attachedBody();
  return b ? b->object() : object();
}

void Collider::onAttach() { scene().physics().add(*this); }

void Collider::onDetach() {
  // world_ is null once the world has been destroyed, since its teardown clears the pointer in the
  // colliders still registered.
  if (world_) world_->remove(*this);
}

Collider::~Collider() {
  // Covers a collider destroyed while still registered. After onDetach() this does nothing,
  // because remove() has cleared world_.
  if (world_) world_->remove(*this);
}

void BoxCollider::describe(ClassBinder<BoxCollider>& d) {
  describeCommon(d);
  d.field("size", &BoxCollider::size).optional().atLeast(0.0);
}
TAPSTORY_CLASS(BoxCollider)

void SphereCollider::describe(ClassBinder<SphereCollider>& d) {
  describeCommon(d);
  d.field("radius", &SphereCollider::radius).optional().atLeast(0.0);
}
TAPSTORY_CLASS(SphereCollider)

void CapsuleCollider::describe(ClassBinder<CapsuleCollider>& d) {
  describeCommon(d);
  d.field("radius", &CapsuleCollider::radius).optional().atLeast(0.0)
      .field("height", &CapsuleCollider::height).optional().atLeast(0.0)
      .field("direction", &CapsuleCollider::direction).optional().atLeast(0.0).atMost(2.0);
}
TAPSTORY_CLASS(CapsuleCollider)

}  // namespace ts
