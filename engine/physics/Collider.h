#pragma once
// Colliders: the shapes physics sees. A collider belongs to the world of its object's scene
// while it is enabled and its object is active in the hierarchy; it touches others and is
// hit by ray casts only then.
//
// Sizes are in the object's local units, scaled by its world scale (lossyScale): a box by
// each axis, a sphere's radius by the largest axis, a capsule's radius by the larger of
// the two axes across it and its height by the axis along it. `center` is the shape's
// centre in the object's local space.
//
// A collider takes part in contacts through a body: the PhysicsBody on its own object or
// on the nearest parent that has one. Without a body anywhere above it, it is static.
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class PhysicsBody;
class PhysicsWorld;

// A world-space axis-aligned box.
struct Bounds {
  Vec3 min{0.0f};
  Vec3 max{0.0f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool contains(Vec3 p) const { return glm::all(glm::lessThanEqual(min, p)) && glm::all(glm::lessThanEqual(p, max)); }
};

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Capsule };

  Vec3 center{0.0f};  // local units

  virtual Shape shape() const = 0;
  // World bounds of the shape as placed now (also while the collider is out of the world).
  Bounds bounds() const;
  // The body that moves it and reports its contacts (own object or nearest parent), or null.
  PhysicsBody* attachedBody() const;
  // The object contact hooks name for this side: the body's object, else the collider's.
  SceneObject& contactObject() const;

  void onAttach() override;
  void onDetach() override;
  ~Collider() override;

 protected:
  template <class C>
  static void describeCommon(ClassBinder<C>& d) {
    d.field("center", static_cast<Vec3 C::*>(&Collider::center)).optional();
  }

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  int slot_ = -1;  // index in the world's table while registered
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1.0f};  // local units, at least 0 on each axis
  Shape shape() const override { return Shape::Box; }
  static void describe(ClassBinder<BoxCollider>& d);
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // local units, at least 0
  Shape shape() const override { return Shape::Sphere; }
  static void describe(ClassBinder<SphereCollider>& d);
};

// A cylinder with hemispherical ends; `height` includes the ends (at least 2 × radius
// counts as the height; below that it is a sphere).
class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // local units
  float height = 2.0f;  // local units, end to end
  int direction = 1;    // the axis it runs along: 0 x, 1 y, 2 z
  Shape shape() const override { return Shape::Capsule; }
  static void describe(ClassBinder<CapsuleCollider>& d);
};

}  // namespace ts
