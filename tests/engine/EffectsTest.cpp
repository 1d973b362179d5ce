// Particle effects, trails, character meshes and template copies under a parent, as scripts
// and the trace see them.
#include <gtest/gtest.h>

#include "engine/render/Particles.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Trail.h"
#include "tests/harness/Harness.h"

namespace ts {
namespace {

// Each test boots its own harness from this scene, so state never carries over, but numbers
// asserted below depend on it: Burst's origin, count and 1 s lifetime, and Blade's 0.5 s fade and
// 0.1 spacing. Holder is moved, turned and scaled so that mixing up local and world placement
// shows.
const char* kEffects = R"({"assets": {"materials": {"skin": {}, "red": {"color": [1, 0, 0, 1]}}},
  "objects": [
    {"name": "Burst", "position": [1, 2, 3], "components": [{"type": "Particles", "count": 30, "lifetime": 1}]},
    {"name": "Blade", "components": [{"type": "Trail", "time": 0.5, "minVertexDistance": 0.1}]},
    {"name": "Girl", "components": [{"type": "SkinnedMeshRenderer", "materials": ["skin", "skin", "skin"]}]},
    {"name": "Holder", "position": [10, 0, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2]}],
  "templates": [{"name": "Coin", "components": [{"type": "Particles"}, {"type": "Trail"}]}]})";

TEST(Particles, APlayIsTracedCountedAndFadesAfterItsLifetimeAndStopEndsIt) {
  test::SceneHarness h({kEffects});
  Particles& p = h.component<Particles>("Burst");
  EXPECT_FALSE(p.isPlaying());
  h.frames(6);  // 0.1 s
  p.play();
  EXPECT_TRUE(p.isPlaying());
  EXPECT_EQ(p.playCount(), 1);
  EXPECT_EQ(p.origin(), Vec3(1, 2, 3));
  auto traced = h.events("particles");
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].str("obj"), "Burst");
  h.runFor(0.5);
  EXPECT_NEAR(p.age(), 0.5, 1e-6);
  EXPECT_TRUE(p.isPlaying());
  // 0.5 + 0.55 = 1.05 s since play(), just past the lifetime, so the effect ends here without
  // stop().
  h.runFor(0.55);
  EXPECT_FALSE(p.isPlaying());  // faded after its 1 s lifetime

  // Read before the second play(), which replaces the seed.
  const uint32_t firstSeed = p.seed();
  p.play();
  EXPECT_EQ(p.playCount(), 2);
  EXPECT_NE(p.seed(), firstSeed);  // a new burst, not the same particles again
  p.stop();
  EXPECT_FALSE(p.isPlaying());
  // One event per play(): neither the fade nor stop() adds one.
  EXPECT_EQ(h.events("particles").size(), 2u);
}

TEST(Particles, ACountOutsideWhatIsDrawnIsClampedAtPlayWithOneWarning) {
  test::SceneHarness h({kEffects});
  Particles& p = h.component<Particles>("Burst");
  EXPECT_EQ(p.burstCount(), 0);  // nothing played yet
  CaptureLogSink log;
  struct Case {
    int32_t count, drawn;
  };
  // 5000 has to come first, because the one warning checked below quotes it; -3 and 600 are then
  // clamped silently. The closing 30 shows that an earlier clamp does not stick.
  for (const Case& c : {Case{5000, Particles::kMaxParticles}, Case{-3, 0}, Case{600, Particles::kMaxParticles},
                        Case{30, 30}}) {
    p.count = c.count;
    p.play();
    EXPECT_EQ(p.burstCount(), c.drawn) << c.count;
  }
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
  EXPECT_NE(log.lines[0].message.find("Burst#Particles: count 5000 is outside 0 to 512"), std::string::npos)
      << log.lines[0].message;
  // Said once per component: another effect warns for itself.
  SceneObject& coin = h.scene().instantiate(TemplateRef{h.scene().templates.at("Coin")}, Vec3(0.0f), Quat(1, 0, 0, 0));
  coin.getComponent<Particles>()->count = 1000;
  coin.getComponent<Particles>()->play();
  EXPECT_EQ(log.lines.size(), 2u);
}

TEST(Particles, ABurstSpreadsOutFromItsOriginAndFalls) {
  test::SceneHarness h({kEffects});
  Particles& p = h.component<Particles>("Burst");
  p.play();
  Vec3 mean(0.0f);
  // Looping to count is right only while it lies within the drawn range, as 30 does; play() clamps
  // the burst, not this field.
  for (int i = 0; i < p.count; ++i) {
    EXPECT_EQ(p.particlePosition(i, 0.0f), p.origin());
    mean += p.particlePosition(i, 0.2f);
  }
  mean /= static_cast<float>(p.count);
  float spread = 0.0f;
  // Distance is measured from the mean, not the origin: a clump flying off together would be far
  // from the origin yet score 0 here.
  for (int i = 0; i < p.count; ++i) spread += glm::length(p.particlePosition(i, 0.2f) - mean);
  EXPECT_GT(spread / static_cast<float>(p.count), 0.3f);  // not one clump
  EXPECT_GT(mean.y, p.origin().y);  // a fountain early on ...
  // The time is an argument, so 3 s can be asked for with no frame run and beyond the 1 s
  // lifetime.
  EXPECT_LT(p.particlePosition(0, 3.0f).y, p.origin().y);  // ... that gravity brings down
}

TEST(Trail, RecordsTheObjectsPathWhileEnabledAndFadesOldPoints) {
  test::SceneHarness h({kEffects});
  Trail& t = h.component<Trail>("Blade");
  SceneObject& blade = h.object("Blade");
  for (int i = 0; i < 10; ++i) {
    // Steps of 0.2 exceed the 0.1 minimum distance, so each frame adds a point, from x = 0 to 0.2
    // * 9 = 1.8. Ten frames take about 0.17 s, too short for any to fade.
    blade.setPosition({0.2f * i, 0, 0});
    h.frames(1);
  }
  ASSERT_EQ(t.pointCount(), 10);
  EXPECT_EQ(t.point(0).position, Vec3(0, 0, 0));
  EXPECT_NEAR(t.point(9).position.x, 1.8f, 1e-6);
  h.frames(3);  // standing still adds nothing
  EXPECT_EQ(t.pointCount(), 10);
  h.runFor(0.5);
  EXPECT_EQ(t.pointCount(), 1);  // the path faded after 0.5 s; a still object is one point
  EXPECT_NEAR(t.point(0).position.x, 1.8f, 1e-6);

  blade.setPosition({5, 0, 0});
  h.frames(1);
  EXPECT_EQ(t.pointCount(), 2);
  t.emitting = false;
  // A full unit away, so distance cannot be why no point is added.
  blade.setPosition({6, 0, 0});
  h.frames(1);
  EXPECT_EQ(t.pointCount(), 2);  // not emitting: no new point
  // Emitting is switched back on so that only the disabling can account for the empty trail.
  t.emitting = true;
  t.setEnabled(false);
  h.frames(1);
  EXPECT_EQ(t.pointCount(), 0);  // disabled: the ribbon is gone
  t.setEnabled(true);
  for (int i = 0; i < 100; ++i) {
    blade.setPosition({0.2f * i, 0, 0});
    // 100 frames of 0.001 s last 0.1 s, well under the 0.5 s fade, so points drop out only because
    // the ring is full. The newest is at 0.2 * 99 = 19.8.
    h.frames(1, 0.001);
  }
  EXPECT_EQ(t.pointCount(), Trail::kMaxPoints);  // the ring keeps the newest
  EXPECT_NEAR(t.point(Trail::kMaxPoints - 1).position.x, 19.8f, 1e-4);
}

TEST(SkinnedMeshRenderer, IsAMeshRendererWhoseSlotZeroIsTheLook) {
  test::SceneHarness h({kEffects});
  // Looked up by the base type; the cast below proves that the derived component was found.
  auto* r = h.object("Girl").getComponent<MeshRenderer>();
  ASSERT_NE(dynamic_cast<SkinnedMeshRenderer*>(r), nullptr);
  r->setMaterial(0, Material{h.scene().materials.at("red")});
  EXPECT_EQ(r->materials()[0].name(), "red");
  EXPECT_EQ(r->materials()[1].name(), "skin");
  bool lookDrawn = false;
  // At least one part has to draw from slot 0, or changing that material would not be seen on the
  // character.
  for (const CharacterPart& part : characterParts(CharacterMesh::Girl)) lookDrawn |= part.slot == 0;
  EXPECT_TRUE(lookDrawn);
  ASSERT_EQ(h.events("material").size(), 1u);
}

TEST(Templates, ACopyUnderAParentKeepsTheWorldPlacementItWasGivenAndIsTraced) {
  test::SceneHarness h({kEffects});
  const TemplateRef coin{h.scene().templates.at("Coin")};
  SceneObject& holder = h.object("Holder");
  // Taken as local to Holder, the position would be doubled, turned and shifted: y would come out
  // as 10 instead of 5.
  SceneObject& c = h.scene().instantiate(coin, {4, 5, 6}, eulerToQuat({0, 30, 0}), &holder);
  EXPECT_EQ(c.parent(), &holder);
  EXPECT_NEAR(glm::distance(c.position(), Vec3(4, 5, 6)), 0.0f, 1e-5);
  EXPECT_NEAR(angleBetween(c.rotation(), eulerToQuat({0, 30, 0})), 0.0f, 1e-3);
  ASSERT_NE(c.getComponent<Particles>(), nullptr);
  ASSERT_NE(c.getComponent<Trail>(), nullptr);
  auto spawns = h.events("spawn");
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].str("obj"), "Holder/Coin");
  EXPECT_EQ(spawns[0].str("template"), "Coin");
  // Its trail joined the scene's sampling; destroying the copy takes it out again.
  c.setPosition({4, 5, 7});
  h.frames(1);
  EXPECT_EQ(c.getComponent<Trail>()->pointCount(), 1);
  // Kept only as an address to search for after the destroy; it must not be dereferenced then.
  const Trail* trail = c.getComponent<Trail>();
  h.scene().destroy(c);
  h.frames(2);
  EXPECT_TRUE(holder.children().empty());
  EXPECT_EQ(std::count(h.scene().trails.begin(), h.scene().trails.end(), trail), 0);
}

}  // namespace
}  // namespace ts
