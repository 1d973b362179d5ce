/*
 * Mirrors a scene's colliders into a Bullet world, simulates them and tells scripts when contacts
 * begin and end. Each registered collider has an Entry that owns its Bullet shape and body. A step
 * runs sync, simulation, write-back, contact search, comparison and dispatch in that order, as
 * each stage uses what the one before it left. Between steps, removing a collider queues the ends
 * of its contacts, and endLeftContacts() ends those of colliders that went inactive. Ray casts
 * walk Bullet's broadphase trees directly, after a sync if none has happened in the current frame.
 */
#include "engine/physics/PhysicsWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneScript.h"

namespace ts {

namespace {

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }
// Bullet's constructor takes w last while Quat takes it first, so the order differs between the
// two conversions.
Quat quat(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// Collision groups: static colliders never meet each other; everything else meets all.
constexpr int kDynamicGroup = 1, kStaticGroup = 2, kKinematicGroup = 4;
// Both tables are indexed by the value of Mode (static, kinematic, dynamic), so a change to that
// enum must be repeated here. Bullet pairs two bodies only when each one's mask holds the other's
// group, which is why the masks must agree in both directions.
constexpr int kMaskOf[] = {kDynamicGroup | kKinematicGroup, kDynamicGroup | kStaticGroup | kKinematicGroup,
                           kDynamicGroup | kStaticGroup | kKinematicGroup};
constexpr int kGroupOf[] = {kStaticGroup, kKinematicGroup, kDynamicGroup};

// A contact point at most this far apart (world units) counts as touching; Bullet keeps
// points a little beyond contact.
constexpr float kTouchDistance = 0.01f;
// Lower limit for half extents and radii, so that a collider of size 0 still gives Bullet a shape
// with some volume.
constexpr float kMinExtent = 1e-4f;

}  // namespace

struct PhysicsWorld::Impl {
  // A static body stays where its object is, a kinematic one is placed from its object before a
  // step, and a dynamic one places its object after the step.
  enum class Mode { Static, Kinematic, Dynamic };

  // One Bullet object per registered collider.
  struct Entry {
    // Ids rise with registration and are not reused. They order the contact pairs, so hooks run in
    // an order that does not depend on memory addresses.
    uint64_t id = 0;
    Collider* collider = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
    Collider::Shape kind = Collider::Shape::Box;
    Vec4 dims{-1.0f};  // scaled: box half extents / sphere radius / capsule radius, half line, axis
    Mode mode = Mode::Static;
    bool inWorld = false;
    PhysicsBody* owner = nullptr;
    float ownerMass = -1.0f;
    // NaN is unequal to everything, itself included, so the first comparison in sync() reports a
    // move and the body gets placed.
    Vec3 placedPos{NAN};
    Quat placedRot{NAN, NAN, NAN, NAN};
    Vec3 writtenPos{NAN};  // the object's placement as the last step wrote it (dynamic)
    Quat writtenRot{NAN, NAN, NAN, NAN};
    uint32_t layerBit = 1;
  };

  // a is the entry with the lower id. The object references are filled in by diff() and kept for
  // the life of the contact, so its end can still be reported after a collider is gone.
  struct Pair {
    Entry* a;
    Entry* b;
    Ref<SceneObject> objA, objB;
    bool operator<(const Pair& o) const {
      return a->id != o.a->id ? a->id < o.a->id : b->id < o.b->id;
    }
    bool same(const Pair& o) const { return a == o.a && b == o.b; }
  };
  // Holds references instead of pointers, because a hook that runs earlier in the same dispatch
  // may destroy the object.
  struct Event {
    Ref<SceneObject> objA, objB;
    bool on;
  };

  explicit Impl(Scene& s)
      : scene(s),
        dispatcher(&config),
        world(&dispatcher, &broadphase, &solver, &config) {
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Static colliders are many and rarely move: their bounds are updated when they do.
    world.setForceUpdateAllAabbs(false);
  }
  // The entries are destroyed before the Bullet world, being declared after it, so their bodies
  // must leave it here first. Clearing world_ keeps colliders that live longer from calling into a
  // world that no longer exists.
  ~Impl() {
    for (auto& e : entries) {
      if (e->inWorld) world.removeRigidBody(e->body.get());
      if (e->collider) e->collider->world_ = nullptr;
    }
  }

  Scene& scene;
  // The order of these members matters: the world is built from the four before it and must be
  // destroyed before them.
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<std::unique_ptr<Entry>> entries;  // Collider::slot_ indexes this
  // An entry put here has already left the Bullet world and the touching list.
  std::vector<std::unique_ptr<Entry>> dead;      // removed, freed at the next step
  uint64_t nextId = 1;
  std::vector<Pair> touching, current;
  std::vector<Event> events, queued;
  std::vector<SceneScript*> scripts;
  long long syncedFrame = -1;
  std::vector<const btDbvtNode*> stack;

  static bool live(const Entry& e) { return e.collider && e.collider->isActiveAndEnabled(); }

  void leaveWorld(Entry& e) {
    if (!e.inWorld) return;
    world.removeRigidBody(e.body.get());
    e.inWorld = false;
  }

  void enterWorld(Entry& e) {
    world.addRigidBody(e.body.get(), kGroupOf[static_cast<int>(e.mode)], kMaskOf[static_cast<int>(e.mode)]);
    e.inWorld = true;
    e.placedPos = Vec3(NAN);  // placed again below
  }

  static Vec4 scaledDims(const Collider& c, Vec3 scale) {
    switch (c.shape()) {
      case Collider::Shape::Box: {
        Vec3 h = glm::max(glm::abs(static_cast<const BoxCollider&>(c).size * scale) * 0.5f, Vec3(kMinExtent));
        return {h, 0.0f};
      }
      case Collider::Shape::Sphere: {
        float r = static_cast<const SphereCollider&>(c).radius *
                  std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
        return {std::max(r, kMinExtent), 0.0f, 0.0f, 0.0f};
      }
      case Collider::Shape::Capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        int axis = std::clamp(cap.direction, 0, 2);
        float across = std::max(std::abs(scale[(axis + 1) % 3]), std::abs(scale[(axis + 2) % 3]));
        float r = std::max(cap.radius * across, kMinExtent);
        // The same formulas as in Collider::bounds(), apart from the minimum size; the two have to
        // change together or the reported bounds will not fit the simulated shape.
        float halfLine = std::max(0.0f, cap.height * std::abs(scale[axis]) * 0.5f - r);
        return {r, halfLine, static_cast<float>(axis), 0.0f};
      }
    }
    return Vec4(0.0f);
  }

  static std::unique_ptr<btCollisionShape> makeShape(Collider::Shape kind, Vec4 d) {
    switch (kind) {
      case Collider::Shape::Box: {
        auto s = std::make_unique<btBoxShape>(btVector3(d.x, d.y, d.z));
        // The margin lies inside the box's size; a thin box needs a thinner one.
        s->setMargin(std::min({0.04f, d.x, d.y, d.z}));
        return s;
      }
      case Collider::Shape::Sphere:
        return std::make_unique<btSphereShape>(d.x);
      case Collider::Shape::Capsule: {
        // Bullet measures the cylinder alone, without the caps: a capsule of radius 0.5 and height
        // 2 has a half line of 0.5 and passes 1 here.
        const float height = d.y * 2.0f;
        if (d.z == 0.0f) return std::make_unique<btCapsuleShapeX>(d.x, height);
        if (d.z == 2.0f) return std::make_unique<btCapsuleShapeZ>(d.x, height);
        return std::make_unique<btCapsuleShape>(d.x, height);
      }
    }
    return nullptr;
  }

  Mode modeOf(const Entry& e, PhysicsBody* b) const {
    // A disabled body counts as none, so its colliders act as static ones.
    if (!b || !b->isActiveAndEnabled()) return Mode::Static;
    if (b->isKinematic) return Mode::Kinematic;
    // Bullet gets one body per collider, not a compound, so a collider on a child object cannot be
    // part of the parent's dynamic body and follows its own object instead.
    if (&b->object() != &e.collider->object()) return Mode::Kinematic;
    // The first live collider of the object carries the body; the others follow it.
    for (const auto& c : b->object().components())
      if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled())
        return col == e.collider ? Mode::Dynamic : Mode::Kinematic;
    return Mode::Kinematic;
  }

  void configure(Entry& e) {
    btRigidBody& b = *e.body;
    if (e.mode == Mode::Dynamic) {
      // To Bullet a mass of 0 means immovable, so a dynamic body without a positive mass gets 1.
      const float mass = e.owner->mass > 0.0f ? e.owner->mass : 1.0f;
      btVector3 inertia(0, 0, 0);
      e.shape->calculateLocalInertia(mass, inertia);
      b.setMassProps(mass, inertia);
      b.setCollisionFlags(b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                    btCollisionObject::CF_STATIC_OBJECT));
      // Forced because Bullet's plain setter leaves DISABLE_DEACTIVATION in place, the state this
      // body has if it was kinematic before.
      b.forceActivationState(ACTIVE_TAG);
      // Keeps the field as written, not the mass substituted above. Otherwise a mass of 0 would
      // differ from it at each sync and have the body reconfigured every time.
      e.ownerMass = e.owner->mass;
    } else {
      b.setMassProps(0.0f, btVector3(0, 0, 0));
      int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                            btCollisionObject::CF_STATIC_OBJECT);
      flags |= e.mode == Mode::Kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT
                                         : btCollisionObject::CF_STATIC_OBJECT;
      b.setCollisionFlags(flags);
      b.setLinearVelocity(btVector3(0, 0, 0));
      b.setAngularVelocity(btVector3(0, 0, 0));
      // Kinematic bodies stay awake so that Bullet keeps deriving their motion; static ones sleep,
      // which leaves them out of the per-step bounds update.
      b.forceActivationState(e.mode == Mode::Kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
    b.updateInertiaTensor();
  }

  // Takes every collider's state and placement into Bullet.
  void sync() {
    int entered = 0;
    dead.clear();
    syncedFrame = scene.engine().frameNumber();
    for (auto& ep : entries) {
      Entry& e = *ep;
      Collider& c = *e.collider;
      if (!c.isActiveAndEnabled()) {
        // The touching pairs of this collider stay listed for now; the comparison after the step,
        // or endLeftContacts(), turns them into end events.
        leaveWorld(e);
        continue;
      }
      SceneObject& o = c.object();
      const Vec3 scale = o.lossyScale();
      const Vec4 dims = scaledDims(c, scale);
      bool rebuild = !e.body || dims != e.dims || c.shape() != e.kind;
      PhysicsBody* owner = c.attachedBody();
      const Mode mode = modeOf(e, owner);
      const bool reconfigure = rebuild || mode != e.mode || owner != e.owner ||
                               (mode == Mode::Dynamic && owner->mass != e.ownerMass);
      // Bullet sorts a body by its flags, group and mask when it is added, so the body has to
      // leave before these change and enter again afterwards.
      if (reconfigure) leaveWorld(e);
      if (rebuild) {
        e.kind = c.shape();
        e.dims = dims;
        e.shape = makeShape(e.kind, dims);
        if (!e.body) {
          btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, e.shape.get());
          e.body = std::make_unique<btRigidBody>(info);
          // Contact search and ray casts get from a Bullet body back to its entry through this
          // pointer. Entries are allocated one by one, so their addresses hold while the vector
          // grows or is reordered.
          e.body->setUserPointer(&e);
        } else {
          e.body->setCollisionShape(e.shape.get());
        }
      }
      e.mode = mode;
      e.owner = owner;
      if (reconfigure) configure(e);
      e.layerBit = 1u << o.layer();

      const Quat rot = o.rotation();
      const Vec3 objPos = o.position();
      // The Bullet body sits at the shape's centre, not at the object's origin; writeBack() undoes
      // this offset.
      const Vec3 pos = objPos + rot * (c.center * scale);
      btRigidBody& b = *e.body;
      if (!e.inWorld) {
        // Placed before it enters, so the broadphase tree is built where things are.
        const btTransform t(bt(rot), bt(pos));
        b.setWorldTransform(t);
        // Bullet derives a kinematic body's velocity from the difference between the two
        // transforms. Setting both makes an entering body start at rest instead of appearing to
        // have rushed in.
        b.setInterpolationWorldTransform(t);
        enterWorld(e);
        ++entered;
      }
      if (mode == Mode::Dynamic) {
        PhysicsBody& body = *owner;
        // A placement other than the one written after the last step means something else moved
        // the object, so the body is teleported there. The comparison is exact, and the initial
        // NaN makes a new body pass it.
        if (objPos != e.writtenPos || rot != e.writtenRot) {
          btTransform t(bt(rot), bt(pos));
          b.setWorldTransform(t);
          b.setInterpolationWorldTransform(t);
          b.activate(true);
          world.updateSingleAabb(&b);
        }
        b.setDamping(body.drag, body.angularDrag);
        // Done after entering, because adding a dynamic body to a Bullet world gives it that
        // world's gravity.
        b.setGravity(body.useGravity ? world.getGravity() : btVector3(0, 0, 0));
        // The velocity goes in before the impulse, which adds to it: velocity 2 and impulse 3 on
        // mass 1 give 5. In the other order the impulse would be lost.
        if (body.velocityWritten_) {
          b.setLinearVelocity(bt(body.velocity_));
          b.setAngularVelocity(bt(body.angularVelocity_));
          body.velocityWritten_ = false;
          b.activate(true);
        }
        if (body.pendingImpulse_ != Vec3(0.0f)) {
          b.applyCentralImpulse(bt(body.pendingImpulse_));
          body.pendingImpulse_ = Vec3(0.0f);
          b.activate(true);
        }
      } else if (pos != e.placedPos || rot != e.placedRot) {
        btTransform t(bt(rot), bt(pos));
        b.setWorldTransform(t);
        // A kinematic body keeps its old interpolation transform, so Bullet can work out the
        // velocity with which it pushes others.
        if (mode == Mode::Static) b.setInterpolationWorldTransform(t);
        // Bullet does not refresh the bounds of sleeping bodies here, so without this call a moved
        // static collider would still be found at its old place.
        world.updateSingleAabb(&b);
        e.placedPos = pos;
        e.placedRot = rot;
      }
    }
    // Many colliders coming in at once (a scene's start): a balanced tree keeps ray casts
    // and pair finding short.
    if (entered >= 16) broadphase.optimize();
  }

  void writeBack() {
    for (auto& ep : entries) {
      Entry& e = *ep;
      if (!e.inWorld || e.mode == Mode::Static) continue;
      btRigidBody& b = *e.body;
      if (e.mode == Mode::Kinematic) {
        // A collider on a child object may move at another speed than the body's object, so it
        // does not report a velocity for the body.
        if (e.owner && &e.owner->object() == &e.collider->object()) {
          e.owner->velocity_ = vec(b.getLinearVelocity());
          e.owner->angularVelocity_ = vec(b.getAngularVelocity());
        }
        continue;
      }
      SceneObject& o = e.collider->object();
      const btTransform& t = b.getWorldTransform();
      const Quat rot = quat(t.getRotation());
      const Vec3 scale = o.lossyScale();
      o.setRotation(rot);
      // Takes the rotated centre offset off again: with centre (0, 1, 0), scale 2 and no rotation,
      // a Bullet body at height 5 puts the object at height 3.
      o.setPosition(vec(t.getOrigin()) - rot * (e.collider->center * scale));
      // Read back from the object, not copied from Bullet, because conversion through parent
      // transforms can change the last digits. The exact comparison in sync() would take that for
      // a teleport.
      e.writtenPos = o.position();
      e.writtenRot = o.rotation();
      e.owner->velocity_ = vec(b.getLinearVelocity());
      e.owner->angularVelocity_ = vec(b.getAngularVelocity());
    }
  }

  void findTouching() {
    current.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      bool touch = false;
      // Bullet keeps a manifold while two bounds are merely near each other, so its existence
      // alone does not mean contact; one close enough point does.
      for (int k = 0; k < m->getNumContacts() && !touch; ++k)
        touch = m->getContactPoint(k).getDistance() <= kTouchDistance;
      if (!touch) continue;
      auto* a = static_cast<Entry*>(m->getBody0()->getUserPointer());
      auto* b = static_cast<Entry*>(m->getBody1()->getUserPointer());
      if (!a || !b || !a->inWorld || !b->inWorld) continue;
      if (a->mode == Mode::Static && b->mode == Mode::Static) continue;
      // Putting the lower id first makes (a, b) and (b, a) the same pair, which the sorting and
      // the search in diff() rely on.
      if (b->id < a->id) std::swap(a, b);
      current.push_back({a, b, {}, {}});
    }
    // Sorting brings duplicates together for unique() and gives diff() the order it needs to walk
    // both lists side by side.
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end(),
                              [](const Pair& x, const Pair& y) { return x.same(y); }),
                  current.end());
  }

  // Compares the touching pairs now with those before: ends, then begins, in pair order.
  void diff() {
    events.clear();
    size_t i = 0, j = 0;
    for (Pair& p : current) {
      p.objA = Ref<SceneObject>(&p.a->collider->contactObject());
      p.objB = Ref<SceneObject>(&p.b->collider->contactObject());
    }
    std::vector<Event> begins;  // small; the common frame has none
    // Merges two lists sorted by pair. If A and C touched before and B and C touch now, A ends, B
    // begins, and C carries on without an event. Erasing pairs elsewhere does not disturb the
    // order of touching.
    while (i < touching.size() || j < current.size()) {
      if (j == current.size() || (i < touching.size() && touching[i] < current[j])) {
        events.push_back({touching[i].objA, touching[i].objB, false});
        ++i;
      } else if (i == touching.size() || current[j] < touching[i]) {
        begins.push_back({current[j].objA, current[j].objB, true});
        ++j;
      } else {
        current[j].objA = touching[i].objA;  // a continuing contact keeps its objects
        current[j].objB = touching[i].objB;
        ++i, ++j;
      }
    }
    events.insert(events.end(), begins.begin(), begins.end());
    // The present pairs become the old ones for the next step, and both buffers keep their
    // capacity.
    touching.swap(current);
  }

  void callSide(SceneObject& self, SceneObject& other, bool on) {
    Engine& engine = scene.engine();
    if (engine.trace().on())
      engine.trace().event("contact").str("obj", self.path()).str("other", other.path()).flag("on", on);
    // The scripts are gathered before the first call, since a hook may add or remove components of
    // the object being walked.
    scripts.clear();
    for (const auto& c : self.components())
      if (auto* s = dynamic_cast<SceneScript*>(c.get())) scripts.push_back(s);
    for (size_t k = 0; k < scripts.size(); ++k) {
      SceneScript* s = scripts[k];
      // Tested just before the call, because the hook of an earlier script may have disabled or
      // removed this one.
      if (s->removed() || !s->created() || !s->isActiveAndEnabled()) continue;
      engine.callHook(*s, [&] {
        if (on) s->onContactBegin(other);
        else s->onContactEnd(other);
      });
    }
  }

  void dispatch() {
    if (!queued.empty()) {
      // The queued ends come from colliders removed before this point, so they go ahead of the
      // events just found.
      events.insert(events.begin(), queued.begin(), queued.end());
      queued.clear();
    }
    // Hooks may start or end contacts of their own only through later steps; a copy keeps
    // this walk safe from them.
    std::vector<Event> run;
    run.swap(events);
    for (const Event& ev : run) {
      SceneObject* a = ev.objA.tryGet();
      SceneObject* b = ev.objB.tryGet();
      // When either object is gone the event is dropped for both sides, as the hook needs the
      // other object to name.
      if (!a || !b) continue;
      callSide(*a, *b, ev.on);
      // Looked up again because the first side's hooks may have destroyed either object.
      if ((a = ev.objA.tryGet()) && (b = ev.objB.tryGet())) callSide(*b, *a, ev.on);
    }
    run.clear();
    if (events.empty()) events.swap(run);  // keep the capacity
  }

  void ensureSynced() {
    // A frame syncs once for ray casts, so an object moved after that is still hit at its old
    // place until syncTransforms(), a step or a newly added collider brings another sync.
    if (syncedFrame != scene.engine().frameNumber()) sync();
  }

  // Distance along the unit ray to the shape of `e`, below `best`; false on a miss or when
  // the origin is inside.
  bool narrow(const Entry& e, Vec3 origin, Vec3 dir, float best, float& t, Vec3& normal) const {
    const btTransform& xf = e.body->getWorldTransform();
    if (e.kind == Collider::Shape::Box) {
      const btVector3 from = xf.invXform(bt(origin));
      // The ray ends at the closest hit so far, so a fraction of 1 stands for best: with best 20,
      // a fraction of 0.25 is a distance of 5.
      const btVector3 to = xf.invXform(bt(origin + dir * best));
      const btVector3 h(e.dims.x, e.dims.y, e.dims.z);
      if (std::abs(from.x()) <= h.x() && std::abs(from.y()) <= h.y() && std::abs(from.z()) <= h.z())
        return false;
      btScalar param = 1.0f;
      btVector3 n;
      if (!btRayAabb(from, to, -h, h, param, n)) return false;
      t = param * best;
      normal = -vec(xf.getBasis() * n);  // Bullet's face normal points along the ray
      return t < best;
    }
    btCollisionWorld::ClosestRayResultCallback cb(bt(origin), bt(origin + dir * best));
    btTransform fromT(btQuaternion::getIdentity(), bt(origin));
    btTransform toT(btQuaternion::getIdentity(), bt(origin + dir * best));
    btCollisionWorld::rayTestSingle(fromT, toT, e.body.get(), e.shape.get(), xf, cb);
    // A hit at fraction 0 is at the origin itself and is refused, in line with the inside test for
    // boxes.
    if (!cb.hasHit() || cb.m_closestHitFraction <= 0.0f) return false;
    t = cb.m_closestHitFraction * best;
    normal = vec(cb.m_hitNormalWorld);
    return t < best;
  }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
// Defined here, where Impl is complete, as unique_ptr needs the full type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::add(Collider& c) {
  if (c.world_ == this) return;
  // A collider is registered in one world at a time; adding it twice to the same world changes
  // nothing.
  if (c.world_) c.world_->remove(c);
  auto e = std::make_unique<Impl::Entry>();
  e->id = impl_->nextId++;
  e->collider = &c;
  c.world_ = this;
  c.slot_ = static_cast<int>(impl_->entries.size());
  impl_->entries.push_back(std::move(e));
  // Marks the last sync as outdated, so a ray cast later in this frame can already hit the new
  // collider.
  impl_->syncedFrame = -1;
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this || c.slot_ < 0) return;
  Impl& m = *impl_;
  const size_t slot = static_cast<size_t>(c.slot_);
  std::unique_ptr<Impl::Entry> e = std::move(m.entries[slot]);
  // The last entry fills the gap, so removal moves one entry at most: taking slot 1 of 4 puts the
  // entry of slot 3 there, and its collider must learn the new index. Removing the last slot
  // renumbers nothing.
  m.entries[slot] = std::move(m.entries.back());
  m.entries.pop_back();
  if (slot < m.entries.size()) m.entries[slot]->collider->slot_ = static_cast<int>(slot);
  c.world_ = nullptr;
  c.slot_ = -1;
  m.leaveWorld(*e);
  // Its contacts end; the other sides hear of it at the next step or end of frame.
  auto& list = m.touching;
  for (auto it = list.begin(); it != list.end();) {
    if (it->a == e.get() || it->b == e.get()) {
      // Uses the objects stored when the contact began, as the collider may be in the middle of
      // its destruction.
      m.queued.push_back({it->objA, it->objB, false});
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  e->collider = nullptr;
  m.dead.push_back(std::move(e));
}

void PhysicsWorld::step(float seconds) {
  Impl& m = *impl_;
  m.sync();
  // With 0 as the maximum number of substeps, Bullet advances by exactly the given time in one
  // step and carries no remainder over.
  m.world.stepSimulation(seconds, 0, seconds);
  m.writeBack();
  m.findTouching();
  m.diff();
  m.dispatch();
}

// Ends contacts whose collider was disabled or deactivated since the last step, without waiting
// for the next one, and sends the ends queued by remove(). A pair with two live colliders stays.
void PhysicsWorld::endLeftContacts() {
  Impl& m = *impl_;
  for (auto it = m.touching.begin(); it != m.touching.end();) {
    if (!Impl::live(*it->a) || !Impl::live(*it->b)) {
      m.events.push_back({it->objA, it->objB, false});
      if (!Impl::live(*it->a)) m.leaveWorld(*it->a);
      if (!Impl::live(*it->b)) m.leaveWorld(*it->b);
      it = m.touching.erase(it);
    } else {
      ++it;
    }
  }
  if (!m.events.empty() || !m.queued.empty()) m.dispatch();
}

size_t PhysicsWorld::contactCount() const { return impl_->touching.size(); }

bool PhysicsWorld::touching(const Collider& a, const Collider& b) const {
  // Pairs are stored by id, so the arguments have to be compared both ways round.
  for (const auto& p : impl_->touching)
    if ((p.a->collider == &a && p.b->collider == &b) || (p.a->collider == &b && p.b->collider == &a))
      return true;
  return false;
}

Vec3 PhysicsWorld::gravity() const { return vec(impl_->world.getGravity()); }
// Reaches the dynamic bodies that use gravity at the next sync, which hands them the world's
// current value.
void PhysicsWorld::setGravity(Vec3 g) { impl_->world.setGravity(bt(g)); }

void PhysicsWorld::syncTransforms() { impl_->sync(); }

bool PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit) {
  Impl& m = *impl_;
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN is refused as well; an infinite distance is
  // accepted.
  if (!(len > 0.0f) || !(maxDistance > 0.0f) || layerMask == 0) return false;
  m.ensureSynced();
  const Vec3 dir = direction / len;
  // The slab test divides by each axis; an axis of 0 becomes a huge inverse, which keeps
  // the test exact for rays parallel to a face.
  const Vec3 inv(dir.x != 0.0f ? 1.0f / dir.x : 1e30f, dir.y != 0.0f ? 1.0f / dir.y : 1e30f,
                 dir.z != 0.0f ? 1.0f / dir.z : 1e30f);
  // An infinite length would turn into NaN when multiplied by a direction component of 0, so a
  // huge finite one replaces it.
  float best = std::isfinite(maxDistance) ? maxDistance : 1e30f;
  const Impl::Entry* found = nullptr;
  Vec3 foundNormal(0.0f);

  // Slab test of a node's box against the ray as shortened so far: t = (plane - o) / d,
  // written as plane * inv - o * inv.
  const Vec3 offset = origin * inv;
  auto enters = [&](const btDbvtVolume& v) {
    const btVector3& lo = v.Mins();
    const btVector3& hi = v.Maxs();
    // Starting at 0 drops boxes behind the origin, and ending at best drops those beyond the
    // closest hit. Along x from 0, a box from 2 to 5 is entered while best is 4 and skipped once
    // best is 1.5.
    float t0 = 0.0f, t1 = best;
    for (int a = 0; a < 3; ++a) {
      float n = lo[a] * inv[a] - offset[a];
      float f = hi[a] * inv[a] - offset[a];
      // On an axis where the ray runs backwards the upper plane is met first.
      if (n > f) std::swap(n, f);
      t0 = std::max(t0, n);
      t1 = std::min(t1, f);
      if (t0 > t1) return false;
    }
    return true;
  };
  // Children are walked nearer first along the ray's main axis, so that an early hit
  // shortens the ray for the farther one.
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::abs(dir[a]) > std::abs(dir[axis])) axis = a;
  const bool forwards = dir[axis] >= 0.0f;

  auto& stack = m.stack;
  stack.clear();
  // Bullet's broadphase keeps two trees, one for moving and one for resting objects, and a hit may
  // lie in either.
  for (const btDbvt& set : m.broadphase.m_sets)
    if (set.m_root) stack.push_back(set.m_root);
  while (!stack.empty()) {
    const btDbvtNode* node = stack.back();
    stack.pop_back();
    if (!enters(node->volume)) continue;  // also drops nodes beyond the closest hit
    if (node->isleaf()) {
      auto* proxy = static_cast<btBroadphaseProxy*>(node->data);
      auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
      auto* e = static_cast<const Impl::Entry*>(obj->getUserPointer());
      if (!e || !(e->layerBit & layerMask)) continue;
      float t;
      Vec3 n;
      // The test is limited to best and accepts just nearer hits, so of two at the same distance
      // the first one found stays.
      if (m.narrow(*e, origin, dir, best, t, n)) {
        best = t;
        found = e;
        foundNormal = n;
      }
      continue;
    }
    const btDbvtNode* c0 = node->childs[0];
    const btDbvtNode* c1 = node->childs[1];
    // Compares the lower bounds on the main axis: with minimums 1 and 5, the first child is nearer
    // going forwards and the second going backwards. This is an estimate; a wrong guess costs time
    // but does not change the result.
    const bool firstNearer = (c0->volume.Mins()[axis] <= c1->volume.Mins()[axis]) == forwards;
    // The nearer one last: popped first.
    stack.push_back(firstNearer ? c1 : c0);
    stack.push_back(firstNearer ? c0 : c1);
  }
  if (!found) return false;
  // dir has length 1, so distance is in world units however long the given direction was.
  hit.point = origin + dir * best;
  hit.normal = foundNormal;
  hit.distance = best;
  hit.collider = found->collider;
  hit.object = &found->collider->object();
  return true;
}

}  // namespace ts
