/*
 * Checks the random generator in two ways: exact sequences for given seeds, and bounds and
 * evenness over many draws. The seeds are fixed, so the statistical checks see the same numbers on
 * each run and do not fail by chance. Their tolerances are wide enough for a fair generator but
 * not for a skewed one.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <vector>

namespace ts {
namespace {

constexpr int kDraws = 200000;

TEST(Random, PinnedSequenceForSeed) {
  // xoshiro256** seeded by splitmix64 (42), reduced to [0, 1000000). Pinned because saved
  // games and replays depend on it: any change to the generator must show up here.
  Random rng(42);
  const int expected[] = {558742, 543102, 559009, 124193, 317476, 750584};
  for (int e : expected) EXPECT_EQ(rng.range(0, 1000000), e);
}

TEST(Random, SameSeedSameSequenceAndReseedRestarts) {
  // Mixes the kinds of draw, so the sequences agree only if each kind uses up the generator's
  // state in the same way.
  auto draw = [](Random& r) {
    std::vector<float> out;
    for (int i = 0; i < 64; ++i) {
      out.push_back(r.value());
      out.push_back(r.range(-3.0f, 8.0f));
      out.push_back(static_cast<float>(r.range(-50, 50)));
      const Vec2 p = r.insideUnitCircle();
      out.push_back(p.x);
      out.push_back(p.y);
    }
    return out;
  };
  Random a(12345), b(12345), c(12346);
  const auto seqA = draw(a);
  EXPECT_EQ(seqA, draw(b));
  EXPECT_NE(seqA, draw(c));
  // The generator has already been used for 64 rounds; reseeding must leave no trace of that.
  a.reseed(12345);
  EXPECT_EQ(seqA, draw(a));
}

TEST(Random, ValueIsInClosedUnitRangeAndUniform) {
  Random rng(7);
  std::array<int, 10> buckets{};
  double sum = 0;
  for (int i = 0; i < kDraws; ++i) {
    const float v = rng.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    sum += v;
    // A draw of exactly 1 would give index 10, past the end, so it is counted in the last bucket.
    ++buckets[std::min(9, static_cast<int>(v * 10))];
  }
  EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
  for (int n : buckets) EXPECT_NEAR(n, kDraws / 10, kDraws / 100);
}

TEST(Random, FloatRangeStaysWithinClosedBoundsInEitherOrder) {
  struct Case {
    float a, b;
  };
  // Includes reversed bounds, neighbouring floats, and a range whose width overflows float.
  const Case cases[] = {
      {-3.0f, 8.0f},   {8.0f, -3.0f},       {1.0f, 1.0000001f}, {1000.0f, 1000.001f},
      {-1e-30f, 0.0f}, {-FLT_MAX, FLT_MAX}, {FLT_MAX, FLT_MAX / 2},
  };
  Random rng(99);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " .. " << c.b);
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    float seenMin = hi, seenMax = lo;
    for (int i = 0; i < 20000; ++i) {
      const float v = rng.range(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenMin = std::min(seenMin, v);
      seenMax = std::max(seenMax, v);
    }
    // Spread over the range, not stuck at one end.
    EXPECT_LE(seenMin, lo + (hi / 2 - lo / 2) * 0.01f);
    // Halving before subtracting keeps the widest range finite. For -3 to 8 the margin is 5.5 ×
    // 0.01 = 0.055, so some draw must reach 7.945.
    EXPECT_GE(seenMax, hi - (hi / 2 - lo / 2) * 0.01f);
  }
  EXPECT_EQ(rng.range(2.5f, 2.5f), 2.5f);
}

TEST(Random, IntRangeIsHalfOpenAndCoversEveryValue) {
  Random rng(5);
  std::array<int, 7> counts{};
  for (int i = 0; i < 70000; ++i) {
    const int v = rng.range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    ++counts[v + 3];
  }
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);

  for (int i = 0; i < 1000; ++i) ASSERT_EQ(rng.range(9, 10), 9);
}

TEST(Random, IntRangeDegenerateAndExtremeBounds) {
  Random rng(3);
  // An empty or reversed range returns its first argument.
  EXPECT_EQ(rng.range(5, 5), 5);
  EXPECT_EQ(rng.range(5, 2), 5);
  EXPECT_EQ(rng.range(INT_MAX, INT_MIN), INT_MAX);
  bool sawNegative = false, sawPositive = false;
  for (int i = 0; i < 1000; ++i) {
    // The width of this range does not fit in an int, and both signs must still turn up.
    const int v = rng.range(INT_MIN, INT_MAX);
    ASSERT_LT(v, INT_MAX);
    sawNegative |= v < 0;
    sawPositive |= v > 0;
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, InsideUnitCircleIsUniformOverTheDisc) {
  Random rng(11);
  int inner = 0;
  std::array<int, 4> quadrants{};
  for (int i = 0; i < kDraws; ++i) {
    const Vec2 p = rng.insideUnitCircle();
    const float r2 = p.x * p.x + p.y * p.y;
    ASSERT_LE(r2, 1.0f + 1e-6f);
    // Uniform area: a quarter of the points fall within radius 0.5 (a uniform radius gives half).
    inner += r2 <= 0.25f;
    // A negative x adds 2 and a negative y adds 1, so (-0.5, 0.2) counts in quadrant 2.
    ++quadrants[(p.x < 0) * 2 + (p.y < 0)];
  }
  EXPECT_NEAR(static_cast<double>(inner) / kDraws, 0.25, 0.01);
  for (int n : quadrants) EXPECT_NEAR(n, kDraws / 4, kDraws / 100);
}

}  // namespace
}  // namespace ts
