/*
 * Computes a burst without storing particles. play freezes the count, start time, origin and seed;
 * particlePosition then derives a place from those, the index and the age. Speed, gravity and
 * lifetime are read live, so changing them alters a burst already in flight.
 */
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Engine.h"

namespace ts {

namespace {

// A small integer hash (the shader repeats it); its low 24 bits make a value in [0, 1).
uint32_t hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// A float holds 24 bits exactly, so even 0xffffff stays below 1 instead of rounding up to it.
float unit(uint32_t h) { return static_cast<float>(h & 0xffffffu) / 16777216.0f; }

}  // namespace

float particleRandom(uint32_t seed, int32_t i, uint32_t k) {
  // The stride of 2 gives each particle its own inputs for k 0 and 1.
  return unit(hash(seed * 0x9e3779b9u + static_cast<uint32_t>(i) * 2u + k));
}

Vec3 particleDirection(uint32_t seed, int32_t i) {
  // Uniform on the sphere, then lifted: a burst that fountains up and spreads out.
  const float z = 2.0f * particleRandom(seed, i, 0) - 1.0f;
  const float a = 6.2831853f * particleRandom(seed, i, 1);
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  Vec3 d{r * std::cos(a), z, r * std::sin(a)};
  // Maps y from -1..1 to 0.1..1.1, so even a downward draw starts upwards. The vector is not
  // rescaled, so launch speeds vary.
  d.y = 0.5f * d.y + 0.6f;
  return d;
}

void Particles::play() {
  burstCount_ = std::clamp(count, 0, kMaxParticles);
  if (burstCount_ != count && !warnedCount_) {
    warnedCount_ = true;
    Log::warning(path() + ": count " + std::to_string(count) + " is outside 0 to " + std::to_string(kMaxParticles) +
                 "; a burst sends out " + std::to_string(burstCount_));
  }
  playing_ = true;
  startedAt_ = engine().scheduler().now();
  origin_ = object().position();
  ++playCount_;
  // Depends on the play count alone, so it must follow the increment; equal counts on two
  // components give equal seeds.
  seed_ = hash(static_cast<uint32_t>(playCount_) * 0x632be5abu ^ 0x5bd1e995u);
  if (engine().trace().on()) engine().trace().event("particles").str("obj", object().path());
}

void Particles::stop() { playing_ = false; }

float Particles::age() const {
  return playing_ ? static_cast<float>(engine().scheduler().now() - startedAt_) : 0.0f;
}

// playing_ stays true after the particles fade, so the age test is what ends a burst that nobody
// stopped.
bool Particles::isPlaying() const { return playing_ && age() < lifetime; }

Vec3 Particles::particlePosition(int32_t i, float t) const {
  const Vec3 v = particleDirection(seed_, i) * speed;
  // With the default speed and gravity, a direction y of 0.6 at 0.5 seconds gives 0.9 up less 0.5
  // fallen, 0.4 above the origin.
  return origin_ + v * t + Vec3(0.0f, -0.5f * gravity * t * t, 0.0f);
}

void Particles::describe(ClassBinder<Particles>& d) {
  d.field("count", &Particles::count).optional().atLeast(0).atMost(kMaxParticles)
      .field("lifetime", &Particles::lifetime).optional()
      .field("speed", &Particles::speed).optional()
      .field("size", &Particles::size).optional()
      .field("gravity", &Particles::gravity).optional()
      .field("color", &Particles::color).optional()
      .op("Play", &Particles::play)
      .op("Stop", &Particles::stop);
}
TAPSTORY_CLASS(Particles)

}  // namespace ts
