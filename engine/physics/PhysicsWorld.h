#pragma once
// PhysicsWorld: the simulation of one scene (Scene::physics()). Bullet runs underneath;
// no Bullet type appears in this header.
//
// Frame phase 3 calls step() once per fixed step of 0.02 scaled seconds, after the
// scripts' physics-step hooks: the world takes in every collider's current placement,
// advances the simulation, writes dynamic bodies back to their objects, then calls the
// contact hooks.
//
// Contacts. A pair of enabled colliders on active objects touches when Bullet finds a
// contact point between them; at least one side needs a body (kinematic included). A pair
// that starts touching calls onContactBegin(other) on every enabled script of each side's
// contact object (Collider::contactObject), first side A then side B; a pair that stops
// touching calls onContactEnd the same way. A collider disabled, an object deactivated or
// destroyed while touching ends its contacts at the next step or at the end of the frame,
// whichever comes first (the scripts of a destroyed object get no hook). Hooks may change
// anything; a collider they disable or an object they move is seen at the next step.
// Each hook call is traced as "contact" (obj, other, on).
//
// Ray casts see colliders at their placement as of the last step, or, when scripts moved
// objects since, as of the first ray cast of the frame.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"

namespace ts {

class Scene;
class SceneObject;
class Collider;

// The first thing a ray hit. Valid until the scene's next step or frame ends; keep a
// Ref to the object or collider if needed longer.
struct RaycastHit {
  Vec3 point{0.0f};   // world
  Vec3 normal{0.0f};  // world, unit, facing the ray
  float distance = 0.0f;  // world units from the origin
  Collider* collider = nullptr;
  SceneObject* object = nullptr;  // the collider's object
};

inline constexpr uint32_t kAllLayers = 0xffffffffu;

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The first collider hit by the ray from `origin` along `direction` (any length; a zero
  // direction hits nothing) within `maxDistance` world units, among colliders whose
  // object's layer is in `layerMask` (bit i = layer i). A ray starting inside a collider
  // does not hit that collider. False when nothing is hit; `hit` is then unchanged.
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit);
  bool raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask = kAllLayers) {
    RaycastHit unused;
    return raycast(origin, direction, maxDistance, layerMask, unused);
  }

  // Takes every collider's placement in now (ray casts otherwise do so once a frame).
  void syncTransforms();
  // One fixed step of `seconds` (see above).
  void step(float seconds);
  // Ends the contacts of colliders that left the world since the last step (end of frame).
  void endLeftContacts();
  // Colliders currently touching, as pairs (for tests and the dump).
  size_t contactCount() const;
  bool touching(const Collider& a, const Collider& b) const;

  Vec3 gravity() const;
  void setGravity(Vec3 g);

  // Registration, by the colliders themselves.
  void add(Collider& c);
  void remove(Collider& c);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ts
