#pragma once
// Particles: a particle effect. play() sends out one burst of `count` particles from the
// object's world position; each flies out along its own direction, falls under `gravity`,
// and fades over `lifetime` scaled seconds. stop() ends the burst at once.
//
// Nothing is kept per particle: a particle's path is a function of the burst's seed, its
// index and its age, so the viewer draws a burst as camera-facing point sprites computed on
// the GPU from the vertex number alone, and a play allocates nothing. Traced as "particles"
// on every play.
#include <cstdint>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Particles : public Component {
 public:
  int32_t count = 40;  // particles per burst, at most kMaxParticles
  float lifetime = 1.2f;  // scaled seconds a particle lives
  float speed = 3.0f;  // units per second at the start
  float size = 0.15f;  // billboard edge, world units
  float gravity = 4.0f;  // units per second squared, downwards
  Vec4 color{1.0f, 0.85f, 0.3f, 1.0f};

  static constexpr int32_t kMaxParticles = 512;

  // Sends out `count` particles; a count outside 0 to kMaxParticles set at run time is
  // clamped, with a warning the first time.
  void play();
  void stop();
  // The particles of the last burst (0 before the first play).
  int32_t burstCount() const { return burstCount_; }
  // A burst is under way: played and not stopped, its particles not yet faded.
  bool isPlaying() const;
  // Number of plays since the scene was built.
  int32_t playCount() const { return playCount_; }
  // Scaled seconds since the last play (the age of the burst's particles).
  float age() const;
  // Mixes into the directions of a burst's particles, different for each play.
  uint32_t seed() const { return seed_; }
  // Where the burst started, in world units (particles do not follow the object).
  Vec3 origin() const { return origin_; }
  // Where particle `i` of the current burst is at `ageSeconds`; the viewer's shader computes
  // the same path.
  Vec3 particlePosition(int32_t i, float ageSeconds) const;

  static void describe(ClassBinder<Particles>& d);

 private:
  bool playing_ = false;
  double startedAt_ = 0.0;  // on the scheduler's timeline
  int32_t playCount_ = 0;
  int32_t burstCount_ = 0;
  bool warnedCount_ = false;
  uint32_t seed_ = 0;
  Vec3 origin_{0.0f};
};

// A value in [0, 1) for particle `i` of a burst with `seed`; `k` picks one of its values
// (0 and 1 make its direction, 7 its size in the viewer). The viewer's shader repeats it.
float particleRandom(uint32_t seed, int32_t i, uint32_t k);
// The direction of particle `i` of a burst with `seed`: a unit vector, biased upwards.
// Shared with the viewer's shader, which repeats this arithmetic.
Vec3 particleDirection(uint32_t seed, int32_t i);

}  // namespace ts
