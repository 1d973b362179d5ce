#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace ts {

// xoshiro256** seeded by splitmix64: integer-only, so the sequence is the same everywhere.

namespace {

uint64_t splitmix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::reseed(uint64_t seed) {
  // splitmix64 is a bijection of its counter, so four outputs are never all zero.
  for (uint64_t& s : state_) s = splitmix64(seed);
}

uint64_t Random::next() {
  const uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

float Random::value() {
  // 24 bits fit a float exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
  return static_cast<float>(next() >> 40) / 16777215.0f;
}

float Random::range(float min, float max) {
  const float lo = std::min(min, max);
  const float hi = std::max(min, max);
  const float u = value();
  // fma is exactly rounded everywhere, unlike a*b+c that compilers may or may not fuse.
  const float span = hi - lo;
  const float r = std::isfinite(span) ? std::fma(span, u, lo) : std::fma(hi, u, lo * (1.0f - u));
  return std::clamp(r, lo, hi);
}

int Random::range(int min, int max) {
  if (max <= min) return min;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
  // Reject the low 2^64 mod span values so every residue is equally likely.
  const uint64_t threshold = (0 - span) % span;
  uint64_t r;
  do r = next();
  while (r < threshold);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

Vec2 Random::insideUnitCircle() {
  // Rejection from the square keeps the density uniform (a uniform radius would not).
  // Float squares are exact in double, so the test cannot differ between platforms.
  for (;;) {
    const float x = 2.0f * value() - 1.0f;
    const float y = 2.0f * value() - 1.0f;
    if (double(x) * x + double(y) * y <= 1.0) return {x, y};
  }
}

}  // namespace ts
