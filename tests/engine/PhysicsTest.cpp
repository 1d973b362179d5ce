// Physics: contacts begun and ended (by moving apart, disabling, deactivating, destroying),
// bodies under gravity and scripts' teleports, ray casts against layer masks, and the
// load-time checks of collider and body fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneScript.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

std::vector<std::string>& heard() {
  static std::vector<std::string> lines;
  return lines;
}

// Notes "<object> begin|end <other>" for every contact hook it gets.
class ContactProbe : public SceneScript {
 public:
  void onContactBegin(SceneObject& other) override {
    heard().push_back(object().name() + " begin " + other.name());
  }
  void onContactEnd(SceneObject& other) override {
    heard().push_back(object().name() + " end " + other.name());
  }
  static void describe(ClassBinder<ContactProbe>&) {}
};
TAPSTORY_CLASS(ContactProbe)

// Mover: a kinematic body with a box, 3 units left of Wall (a static box without a body).
// Pair: two static boxes overlapping, which never touch (no body on either side).
const char* kContacts = R"({"objects": [
  {"name": "Mover", "position": [-3, 0, 0], "components": [
    {"type": "BoxCollider"}, {"type": "PhysicsBody", "isKinematic": true}, {"type": "ContactProbe"}]},
  {"name": "Wall", "components": [{"type": "BoxCollider", "size": [1, 4, 4]}, {"type": "ContactProbe"}]},
  {"name": "PairA", "position": [0, 10, 0], "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]},
  {"name": "PairB", "position": [0.5, 10, 0], "components": [{"type": "BoxCollider"}, {"type": "ContactProbe"}]}]})";

struct ContactCase {
  const char* name;
  // What ends the contact, after Mover has been moved into Wall.
  void (*end)(test::SceneHarness&);
  std::vector<std::string> after;  // hooks heard after the end
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class ContactEnds : public testing::TestWithParam<ContactCase> {};

TEST_P(ContactEnds, AKinematicBodyTouchingAStaticColliderBeginsOnceAndEndsWhenParted) {
  heard().clear();
  test::SceneHarness h({kContacts});
  h.frames(3);
  EXPECT_TRUE(heard().empty());
  h.object("Mover").setPosition({-0.8f, 0, 0});  // overlaps the wall's face by 0.2
  h.frames(5);
  EXPECT_EQ(heard(), (std::vector<std::string>{"Mover begin Wall", "Wall begin Mover"}));
  auto contacts = h.events("contact");
  ASSERT_EQ(contacts.size(), 2u);
  EXPECT_EQ(contacts[0].str("obj"), "Mover");
  EXPECT_EQ(contacts[0].str("other"), "Wall");
  EXPECT_TRUE(contacts[0].flag("on"));

  heard().clear();
  GetParam().end(h);
  h.frames(3);
  EXPECT_EQ(heard(), GetParam().after);
  EXPECT_EQ(h.scene().physics().contactCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, ContactEnds,
    testing::Values(
        ContactCase{"MovedAway", [](test::SceneHarness& h) { h.object("Mover").setPosition({-3, 0, 0}); },
                    {"Mover end Wall", "Wall end Mover"}},
        ContactCase{"ColliderDisabled",
                    [](test::SceneHarness& h) { h.component<BoxCollider>("Wall").setEnabled(false); },
                    {"Mover end Wall", "Wall end Mover"}},
        ContactCase{"ObjectDeactivated", [](test::SceneHarness& h) { h.object("Mover").setActive(false); },
                    // The scripts of an inactive object get no hook.
                    {"Wall end Mover"}},
        ContactCase{"ObjectDestroyed", [](test::SceneHarness& h) { h.scene().destroy(h.object("Wall")); },
                    {"Mover end Wall"}},
        ContactCase{"ColliderRemovedAtOnce",
                    [](test::SceneHarness& h) {
                      h.object("Wall").removeComponentNow(h.component<BoxCollider>("Wall"));
                    },
                    {"Mover end Wall", "Wall end Mover"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Physics, ADestroyedObjectEndsItsContactsWithinTheFrameThatDestroysIt) {
  heard().clear();
  test::SceneHarness h({kContacts});
  h.object("Mover").setPosition({-0.8f, 0, 0});
  h.frames(3);
  heard().clear();
  // Destroyed after the frame's physics steps: the end comes before the object goes.
  h.scene().destroy(h.object("Wall"));
  h.engine().frame(0.001);  // too short for a physics step
  EXPECT_EQ(heard(), (std::vector<std::string>{"Mover end Wall"}));
}

TEST(Physics, CollidersWithoutABodyOnEitherSideNeverTouch) {
  heard().clear();
  test::SceneHarness h({kContacts});
  h.frames(5);
  EXPECT_TRUE(heard().empty());
}

// Ball: a dynamic sphere above Floor; Child: a box under a body's object (reports as Body).
const char* kFalling = R"({"objects": [
  {"name": "Floor", "components": [{"type": "BoxCollider", "size": [20, 1, 20]}, {"type": "ContactProbe"}]},
  {"name": "Ball", "position": [0, 3, 0], "components": [
    {"type": "SphereCollider", "radius": 0.5}, {"type": "PhysicsBody", "mass": 2}, {"type": "ContactProbe"}]},
  {"name": "Floater", "position": [5, 3, 0], "components": [
    {"type": "SphereCollider"}, {"type": "PhysicsBody", "useGravity": false}]},
  {"name": "Body", "position": [-5, 0.9, 0], "components": [{"type": "PhysicsBody", "isKinematic": true}, {"type": "ContactProbe"}],
   "children": [{"name": "Child", "components": [{"type": "BoxCollider"}]}]}]})";

TEST(Physics, ADynamicBodyFallsOntoTheFloorRestsAndIsTeleportedByAScript) {
  heard().clear();
  test::SceneHarness h({kFalling});
  h.runFor(0.3);
  const float y = h.object("Ball").position().y;
  EXPECT_LT(y, 3.0f - 0.5f * 9.81f * 0.25f * 0.25f);  // free fall for at least 0.25 s
  EXPECT_LT(h.component<PhysicsBody>("Ball").velocity().y, -2.0f);
  h.runFor(2.0);
  EXPECT_NEAR(h.object("Ball").position().y, 1.0f, 0.05f);  // floor top 0.5 + radius 0.5
  EXPECT_NEAR(h.object("Floater").position().y, 3.0f, 1e-5f);
  // Body's child overlaps the floor from the start and reports as its body's object.
  EXPECT_EQ(heard(), (std::vector<std::string>{"Floor begin Body", "Body begin Floor",
                                               "Floor begin Ball", "Ball begin Floor"}));

  h.object("Ball").setPosition({3, 5, 0});
  h.frames(1);
  EXPECT_NEAR(h.object("Ball").position().x, 3.0f, 1e-4f);
  EXPECT_GT(h.object("Ball").position().y, 4.9f);
}

// Along +X from the origin: Near (layer 1) at 3, Far (layer 2) at 6, Ball (layer 2) at 9;
// Turned is a box rotated 45° about Y at z = 5, scaled 2; Off is disabled; Pill a capsule.
const char* kRays = R"({"objects": [
  {"name": "Near", "layer": 1, "position": [3, 0, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "Far", "layer": 2, "position": [6, 0, 0], "components": [{"type": "BoxCollider"}]},
  {"name": "Ball", "layer": 2, "position": [9, 0, 0], "components": [{"type": "SphereCollider", "radius": 1}]},
  {"name": "Turned", "position": [0, 0, 5], "rotation": [0, 45, 0], "scale": [2, 2, 2], "components": [{"type": "BoxCollider"}]},
  {"name": "Off", "position": [0, 0, -3], "components": [{"type": "BoxCollider", "enabled": false}]},
  {"name": "Pill", "position": [0, 4, 0], "components": [{"type": "CapsuleCollider", "radius": 0.5, "height": 3, "direction": 0}]}]})";

TEST(Physics, ARayCastReturnsTheFirstHitAmongTheLayersOfItsMask) {
  test::SceneHarness h({kRays});
  PhysicsWorld& w = h.scene().physics();
  struct Case {
    Vec3 origin, dir;
    float reach;
    uint32_t mask;
    const char* hit;  // nullptr: nothing
    float distance;
  };
  const float diag = 1.41421356f;  // the turned box's half diagonal: 2 × 0.5 × √2
  const Case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, 100, kAllLayers, "Near", 2.5f},
      {{0, 0, 0}, {2, 0, 0}, 100, 1u << 2, "Far", 5.5f},      // direction need not be unit
      {{0, 0, 0}, {1, 0, 0}, 100, 1u << 3, nullptr, 0},       // no collider on layer 3
      {{0, 0, 0}, {1, 0, 0}, 2.4f, kAllLayers, nullptr, 0},   // short of Near
      {{0, 0, 0}, {1, 0, 0}, 100, 0, nullptr, 0},             // empty mask
      {{0, 0, 0}, {0, 0, 0}, 100, kAllLayers, nullptr, 0},    // no direction
      {{3, 0, 0}, {1, 0, 0}, 100, kAllLayers, "Far", 2.5f},   // starts inside Near
      {{9, 0, 0}, {0, 1, 0}, 100, kAllLayers, nullptr, 0},    // starts inside Ball
      {{1, 4, 0}, {-1, 0, 0}, 100, kAllLayers, nullptr, 0},   // starts inside Pill
      {{9, 5, 0}, {0, -1, 0}, 100, kAllLayers, "Ball", 4.0f}, // sphere from above
      {{0, 0, 0}, {0, 0, 1}, 100, kAllLayers, "Turned", 5.0f - diag},
      {{0, 0, 0}, {0, 0, -1}, 100, kAllLayers, nullptr, 0},   // Off is disabled
      {{5, 4, 0}, {-1, 0, 0}, 100, kAllLayers, "Pill", 3.5f}, // capsule end, along its axis
      {{0, 10, 0}, {0, -1, 0}, 100, 1u, "Pill", 5.5f},        // capsule side, from above
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool found = w.raycast(c.origin, c.dir, c.reach, c.mask, hit);
    SCOPED_TRACE(std::string("expected ") + (c.hit ? c.hit : "nothing"));
    ASSERT_EQ(found, c.hit != nullptr);
    if (!found) continue;
    EXPECT_EQ(hit.object->name(), c.hit);
    EXPECT_EQ(&hit.collider->object(), hit.object);
    // Bullet casts against a capsule iteratively, to within a few thousandths.
    const float within = hit.collider->shape() == Collider::Shape::Capsule ? 5e-3f : 1e-4f;
    EXPECT_NEAR(hit.distance, c.distance, within);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.dir) * c.distance)), 0.0f, within);
    EXPECT_LT(glm::dot(hit.normal, c.dir), 0.0f);
  }
}

TEST(Physics, ARayCastSeesObjectsWhereScriptsMovedThem) {
  test::SceneHarness h({kRays});
  PhysicsWorld& w = h.scene().physics();
  RaycastHit hit;
  ASSERT_TRUE(w.raycast({0, 0, 0}, {1, 0, 0}, 100, kAllLayers, hit));
  h.object("Near").setPosition({0, 0, 20});
  h.object("Off").getComponent<BoxCollider>()->setEnabled(true);
  h.frames(1);  // the next frame's first cast takes the change in
  ASSERT_TRUE(w.raycast({0, 0, 0}, {1, 0, 0}, 100, kAllLayers, hit));
  EXPECT_EQ(hit.object->name(), "Far");
  ASSERT_TRUE(w.raycast({0, 0, 0}, {0, 0, -1}, 100, kAllLayers, hit));
  EXPECT_EQ(hit.object->name(), "Off");
}

TEST(Physics, CollidersReportTheirWorldBounds) {
  test::SceneHarness h({kRays});
  Bounds b = h.component<BoxCollider>("Turned").bounds();
  EXPECT_NEAR(b.min.x, -1.41421f, 1e-4f);
  EXPECT_NEAR(b.max.z, 5.0f + 1.41421f, 1e-4f);
  EXPECT_NEAR(b.max.y, 1.0f, 1e-5f);
  b = h.component<CapsuleCollider>("Pill").bounds();
  EXPECT_NEAR(b.min.x, -1.5f, 1e-5f);
  EXPECT_NEAR(b.max.y, 4.5f, 1e-5f);
}

TEST(Physics, NegativeSizesAndMassesAreLoadErrorsNamingFileObjectAndField) {
  const std::string scene = R"({"objects": [
    {"name": "Crate", "components": [{"type": "BoxCollider", "size": [1, -2, 1]}]},
    {"name": "Rig", "children": [{"name": "Ball", "components": [
      {"type": "SphereCollider", "radius": -1}, {"type": "PhysicsBody", "mass": -3}]}]}]})";
  try {
    test::SceneHarness h({scene});
    FAIL() << "loaded";
  } catch (const LoadError& e) {
    const auto& m = e.messages();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NE(m[0].find(": Crate: BoxCollider.size: must be at least 0, is -2"), std::string::npos) << m[0];
    EXPECT_NE(m[1].find(": Rig/Ball: SphereCollider.radius: must be at least 0, is -1"), std::string::npos) << m[1];
    EXPECT_NE(m[2].find(": Rig/Ball: PhysicsBody.mass: must be at least 0, is -3"), std::string::npos) << m[2];
    EXPECT_NE(m[0].find(".json"), std::string::npos);
  }
}

}  // namespace
}  // namespace ts
