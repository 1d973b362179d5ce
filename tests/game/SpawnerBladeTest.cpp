// The endless spawner (intervals, the area's box seen from the spawner, copies under it, the
// seeded points) and the blade (following the pointer, armed only while it is held, slices).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Particles.h"
#include "engine/render/Trail.h"
#include "game/shell/MiniGameLevel.h"
#include "tests/harness/Harness.h"

using namespace ts;
using namespace ts::test;

namespace {

// Builds a one-spawner scene. An empty `interval` leaves the field out, so the spawner's own
// default applies. `areaElsewhere` moves the box collider from the spawner to Area, 100 units off
// in X and 50 in Y, so that a point taken around the wrong object falls far outside the expected
// box. The template is turned by 30° so that a copy that kept that rotation could be told from one
// that did not.
std::string spawnerScene(const std::string& interval, const std::string& areaSize, bool areaElsewhere) {
  const std::string area = R"({"type": "BoxCollider", "size": )" + areaSize + "}";
  return R"({"objects": [
    {"name": "Spawner", "position": [100, 0, 0], "components": [{"type": "ObjectSpawner", "objectToSpawn": "@Fruit",
      "spawnArea": ")" + std::string(areaElsewhere ? "Area" : "Spawner") + R"(")" +
         (interval.empty() ? "" : R"(, "spawnInterval": )" + interval) + "}" +
         (areaElsewhere ? "" : ", " + area) + R"(]},
    {"name": "Area", "position": [0, 50, 0])" +
         (areaElsewhere ? R"(, "components": [)" + area + "]" : "") + R"(}],
    "templates": [{"name": "Fruit", "rotation": [0, 30, 0]}]})";
}

// One spawned object: the scene time of its spawn event and its world position.
struct Copy {
  double at;
  Vec3 position;
};

// Pairs the i-th spawn event with the spawner's i-th child. This holds only while the scene gives
// the spawner no children of its own and no copy is removed or reordered.
std::vector<Copy> copies(SceneHarness& h) {
  std::vector<Copy> out;
  std::vector<TraceEvent> spawns = h.events("spawn");
  SceneObject& spawner = h.object("Spawner");
  // The time comes from the trace, but the position is read at the time of this call, so it is the
  // spawn point only for copies that have not moved since.
  for (size_t i = 0; i < spawns.size(); ++i) out.push_back({spawns[i].st, spawner.children()[i]->position()});
  return out;
}

// The parameter is the frame length in seconds.
class SpawnerAt : public ::testing::TestWithParam<double> {
 protected:
  double dt() const { return GetParam(); }
};

TEST_P(SpawnerAt, CopiesComeOnePerIntervalUnderTheSpawnerInsideTheAreasBox) {
  // With no interval given, the default of 2 s puts copies at 2, 4 and 6 s. The next would come at
  // 8 s, so 6.5 s of running gives three.
  SceneHarness h({spawnerScene("", "[4, 2, 6]", false)});
  h.runFor(6.5, dt());
  std::vector<Copy> made = copies(h);
  ASSERT_EQ(made.size(), 3u);
  for (size_t i = 0; i < made.size(); ++i) {
    // A copy can only appear on a frame, so its time may be off by up to one frame length.
    EXPECT_NEAR(made[i].at, 2.0 * (i + 1), dt()) << i;
    const Vec3 p = made[i].position;
    // The limits are half the size on each axis: [4, 2, 6] gives 2, 1 and 3 around (100, 0, 0).
    EXPECT_LE(std::abs(p.x - 100), 2.0f);
    EXPECT_LE(std::abs(p.y), 1.0f);
    EXPECT_LE(std::abs(p.z), 3.0f);
    const SceneObject& c = *h.object("Spawner").children()[i];
    EXPECT_NEAR(angleBetween(c.rotation(), Quat(1, 0, 0, 0)), 0.0f, 1e-3);  // identity, not the template's
    EXPECT_EQ(h.events("spawn")[i].str("obj"), "Spawner/Fruit");
  }
  // A spawner that used one fixed point, such as the centre, would pass the box checks above; this
  // catches it.
  EXPECT_NE(made[0].position, made[1].position);
}

TEST_P(SpawnerAt, AnIntervalOfZeroMakesOneCopyPerFrame) {
  SceneHarness h({spawnerScene("0", "[4, 2, 6]", false)});
  h.frames(30, dt());
  std::vector<TraceEvent> spawns = h.events("spawn");
  ASSERT_EQ(spawns.size(), 29u);  // from the frame after the scene-start frame on
  // Consecutive frame numbers rule out both a skipped frame and two copies in one frame, which the
  // total alone would not.
  for (size_t i = 1; i < spawns.size(); ++i) EXPECT_EQ(spawns[i].f, spawns[i - 1].f + 1);
}

INSTANTIATE_TEST_SUITE_P(Fps, SpawnerAt, ::testing::Values(1.0 / 60, 1.0 / 30));

TEST(Spawner, AnAreaOnAnotherObjectIsSeenFromTheSpawnerAndAZeroSizeAreaIsOnePoint) {
  SceneHarness away({spawnerScene("0.1", "[4, 2, 6]", true)});
  away.runFor(3);
  std::vector<Copy> made = copies(away);
  // About 30 copies are due in 3 s at 0.1 s each; the lower bound leaves room for frame rounding
  // while still giving enough points to test the box.
  ASSERT_GE(made.size(), 20u);
  for (const Copy& c : made) {  // around the spawner (100, 0, 0), not the area (0, 50, 0)
    EXPECT_LE(std::abs(c.position.x - 100), 2.0f + 1e-4f);
    EXPECT_LE(std::abs(c.position.y), 1.0f + 1e-4f);
    EXPECT_LE(std::abs(c.position.z), 3.0f + 1e-4f);
  }
  SceneHarness point({spawnerScene("0.1", "[0, 0, 0]", true)});
  point.runFor(1);
  for (const Copy& c : copies(point)) EXPECT_LT(glm::distance(c.position, Vec3(100, 0, 0)), 1e-4f);
}

TEST(Spawner, TheSameSeedGivesTheSamePoints) {
  // Each call builds a fresh harness, so two runs share nothing but the seed. The positions are
  // compared exactly, without a tolerance.
  auto points = [](uint64_t seed) {
    SceneHarness h({spawnerScene("0.2", "[4, 2, 6]", false)}, HarnessOptions{.seed = seed});
    h.runFor(2);
    std::vector<Vec3> out;
    for (const Copy& c : copies(h)) out.push_back(c.position);
    return out;
  };
  EXPECT_EQ(points(7), points(7));
  EXPECT_NE(points(7), points(8));
}

TEST(Spawner, ANegativeIntervalOrAreaSizeOrATemplateOfNothingIsALoadError) {
  struct Case {
    std::string scene, want;
  };
  std::string nothing = spawnerScene("1", "[1, 1, 1]", false);
  // Only the spawner's reference carries the "@", so the first match is that field and the
  // template itself keeps the name Fruit. "@Pear" then names nothing.
  nothing.replace(nothing.find("@Fruit"), 6, "@Pear");
  for (const Case& c : std::vector<Case>{
           {spawnerScene("-0.5", "[1, 1, 1]", false), ": Spawner: ObjectSpawner.spawnInterval: must be at least 0, is -0.5"},
           {spawnerScene("1", "[1, -1, 1]", true), ": Area: BoxCollider.size: must be at least 0, is -1"},
           {nothing, ": Spawner: ObjectSpawner.objectToSpawn: unknown template '@Pear'"}}) {
    // The faulty scene stands second, behind an empty one, so the harness can start and the error
    // is raised by validateAll inside the try.
    SceneHarness h({R"({"objects": []})", c.scene});
    try {
      h.engine().scenes().validateAll();
      ADD_FAILURE() << "loaded: " << c.want;
    } catch (const LoadError& e) {
      ASSERT_EQ(e.messages().size(), 1u);
      // A substring is enough, since the message also carries text around the part under test,
      // such as the scene's name.
      EXPECT_NE(e.messages()[0].find(c.want), std::string::npos) << e.messages()[0];
    }
  }
}

// The camera at z -10 looks along +Z: a pointer at the screen's centre puts the blade at
// (0, 0, -2). The item sits at (0, 3, -2), under the pointer at the top of the screen.
const char* kBlade = R"({"objects": [
  {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Blade", "components": [{"type": "Blade"}, {"type": "PhysicsBody", "isKinematic": true},
    {"type": "SphereCollider", "radius": 0.3, "enabled": false}, {"type": "Trail", "enabled": false}]},
  {"name": "Burst", "components": [{"type": "Particles"}]},
  {"name": "Level", "components": [{"type": "MiniGameLevel", "winOb": "Win", "goal": 1}]},
  {"name": "Win", "active": false},
  {"name": "Item", "position": [0, 3, -2], "components": [{"type": "Sliceable", "effect": "Burst",
    "onSliced": ["Level#MiniGameLevel.AddPoint"]},
    {"type": "PhysicsBody", "isKinematic": true}, {"type": "SphereCollider", "radius": 0.3}]}]})";

// One action per frame, in the input phase.
class Pointer : public InputSource {
 public:
  std::vector<std::function<void(Input&)>> steps;
  size_t next = 0;
  void apply(Engine& engine) override {
    // Once the list is used up nothing more is sent, and the pointer stays where the last step
    // left it.
    if (next < steps.size()) steps[next++](engine.input());
  }
};

struct BladeFixture {
  SceneHarness h{{kBlade}};
  Pointer pointer;
  // The engine is given the address of the `pointer` member, so a fixture must not be copied or
  // moved after it is built.
  BladeFixture() { h.engine().setInputSource(&pointer); }
  bool armed(const char* type) { return h.object("Blade").component(type)->enabled(); }
  Vec3 at() { return h.object("Blade").position(); }
};

TEST(Blade, FollowsThePointerEveryFrameAndIsArmedFromThePressToTheRelease) {
  BladeFixture b;
  auto move = [](Vec2 p) { return [p](Input& in) { in.movePointer(p); }; };
  b.pointer.steps = {move({540, 960}), move({540, 1200}),
                     [](Input& in) { in.pointerEvent(0, true, {540, 1200}); },
                     move({700, 1200}), move({700, 960}),
                     [](Input& in) { in.pointerEvent(0, false, {700, 960}); },
                     [](Input& in) { in.pointerEvent(0, true, {540, 960}); in.pointerEvent(0, false, {540, 960}); }};
  const Camera& cam = b.h.component<Camera>("Camera");
  std::vector<bool> armed;
  for (size_t i = 0; i < b.pointer.steps.size(); ++i) {
    b.h.frames(1);
    const Vec2 p = b.h.engine().input().pointerPosition();
    // The depth of 8 takes the camera's z of -10 to the blade's plane at z -2. Comparing with the
    // pointer after the frame shows that the blade follows within the same frame, not one later.
    EXPECT_LT(glm::distance(b.at(), cam.screenToWorldPoint({p.x, p.y, 8})), 1e-4f) << "frame " << i;
    // The trail and the collider must switch together, which lets the list below record the trail
    // alone.
    EXPECT_EQ(b.armed("Trail"), b.armed("SphereCollider"));
    armed.push_back(b.armed("Trail"));
  }
  // The last step leaves the pointer at (540, 960), the screen's centre, so the blade ends on the
  // camera's axis.
  EXPECT_LT(glm::distance(b.at(), Vec3(0, 0, -2)), 1e-4f);  // before any press, at the pointer
  // Armed from the press frame until the release frame; a press and a release in one frame
  // leave it unarmed.
  EXPECT_EQ(armed, (std::vector<bool>{false, false, true, true, true, false, false}));
}

TEST(Blade, AnArmedBladeSlicesAnItemAndAnUnarmedOnePassesThrough) {
  BladeFixture b;
  auto move = [](Vec2 p) { return [p](Input& in) { in.movePointer(p); }; };
  // Unarmed across the item, then armed across it.
  // (Screen y 1583 is world y 3 at the blade's depth.)
  for (float y : {960.f, 1300.f, 1583.f, 1583.f, 1583.f, 1700.f, 1300.f, 960.f})
    b.pointer.steps.push_back(move({540, y}));
  // The press is made at the screen's centre, 3 units below the item and well beyond the two radii
  // of 0.3, so arming alone cannot slice it.
  b.pointer.steps.push_back([](Input& in) { in.pointerEvent(0, true, {540, 960}); });
  for (float y : {1300.f, 1583.f, 1583.f, 1583.f, 1700.f}) b.pointer.steps.push_back(move({540, y}));
  // Eight unarmed moves and the press make nine frames. The item must still be there before the
  // armed pass starts.
  b.h.frames(9);
  EXPECT_NE(b.h.scene().find("Item"), nullptr);
  // Five armed moves and one more frame with no input.
  b.h.frames(6);
  EXPECT_EQ(b.h.scene().find("Item"), nullptr);
  ASSERT_EQ(b.h.events("particles").size(), 1u);
  // Burst starts at the origin, so finding it here shows that the slice moved it to the item.
  EXPECT_LT(glm::distance(b.h.object("Burst").position(), Vec3(0, 3, -2)), 0.01f);
  EXPECT_EQ(b.h.component<MiniGameLevel>("Level").points(), 1);
}

}  // namespace
