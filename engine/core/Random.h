#pragma once
// The shared random generator: seedable, identical sequences for identical seeds on every
// platform (no std::uniform_*_distribution, whose results differ between standard libraries).
#include <cstdint>

#include "engine/core/Math.h"

namespace ts {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { reseed(seed); }
  void reseed(uint64_t seed);

  // Uniform in the closed range [min, max] (either order).
  float range(float min, float max);
  // Uniform integer in [min, max) ; min when max <= min.
  int range(int min, int max);
  // Uniform point inside the unit disc.
  Vec2 insideUnitCircle();
  // Uniform in [0, 1].
  float value();

 private:
  uint64_t next();
  uint64_t state_[4];
};

}  // namespace ts
