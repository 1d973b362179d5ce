#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ts {
namespace {

constexpr float kEps = 1e-5f;

void expectNear(Vec3 actual, Vec3 expected, float tol = kEps) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Compares what the rotations do to the basis, so q and -q count as equal and the check does
// not lean on angleBetween.
void expectSameRotation(Quat actual, Quat expected, float tol = 1e-4f) {
  expectNear(actual * kRight, expected * kRight, tol);
  expectNear(actual * kUp, expected * kUp, tol);
  expectNear(actual * kForward, expected * kForward, tol);
}

void expectUnit(Quat q) {
  ASSERT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z));
  EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
}

void expectExactly(Quat actual, Quat expected) {
  EXPECT_EQ(actual.w, expected.w);
  EXPECT_EQ(actual.x, expected.x);
  EXPECT_EQ(actual.y, expected.y);
  EXPECT_EQ(actual.z, expected.z);
}

Quat yaw(float degrees) { return eulerToQuat({0.0f, degrees, 0.0f}); }

// --- Euler ---------------------------------------------------------------------------------

struct EulerMapCase {
  Vec3 euler;
  Vec3 input;
  Vec3 expected;
};

TEST(MathEuler, SingleAxesAndCompositionOrder) {
  const EulerMapCase cases[] = {
      // Single axes fix the signs.
      {{0, 90, 0}, kForward, kRight},
      {{0, 90, 0}, kRight, -kForward},
      {{90, 0, 0}, kForward, -kUp},
      {{90, 0, 0}, kUp, kForward},
      {{0, 0, 90}, kRight, kUp},
      // Pairs whose result depends on the order q = qy * qx * qz.
      {{90, 90, 0}, kForward, -kUp},     // x first, then y: y cannot move -Y
      {{90, 90, 0}, kRight, -kForward},
      {{90, 0, 90}, kRight, kForward},   // z first (X->Y), then x (Y->Z)
      {{0, 90, 90}, kRight, kUp},        // z first (X->Y), then y leaves Y alone
      {{90, 90, 90}, kRight, kRight},    // X->Y->Z->X
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    expectNear(eulerToQuat(c.euler) * c.input, c.expected);
  }
}

TEST(MathEuler, RoundTripGivesNormalisedAngles) {
  struct Case {
    Vec3 in;
    Vec3 out;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{45, 200, 5}, {45, 200, 5}},
      {{80, 359, 181}, {80, 359, 181}},
      {{300, 10, 270}, {300, 10, 270}},
      {{-10, -20, -30}, {350, 340, 330}},
      {{370, 725, -360}, {10, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.in.x << "," << c.in.y << "," << c.in.z);
    expectNear(quatToEuler(eulerToQuat(c.in)), c.out, 2e-3f);
  }
}

TEST(MathEuler, AmbiguousAnglesStillRoundTripTheRotation) {
  // Pitch beyond +-90 and the gimbal poles have other valid triples; the rotation must survive
  // and every angle must land in [0, 360).
  const Vec3 cases[] = {{120, 30, 40}, {90, 30, 0}, {-90, 30, 0}, {90, 10, 50}, {270, 0, 45},
                        {89.99f, 15, 25}, {180, 0, 0}, {0, 180, 180}};
  for (const auto& in : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << in.x << "," << in.y << "," << in.z);
    const Quat q = eulerToQuat(in);
    const Vec3 out = quatToEuler(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(out[i], 0.0f);
      EXPECT_LT(out[i], 360.0f);
    }
    expectSameRotation(eulerToQuat(out), q, 1e-3f);
  }
}

TEST(MathEuler, TinyNegativeAngleDoesNotRoundUpTo360) {
  const Vec3 out = quatToEuler(eulerToQuat({-1e-5f, -1e-5f, -1e-5f}));
  for (int i = 0; i < 3; ++i) EXPECT_LT(out[i], 360.0f);
}

// --- moveTowards -----------------------------------------------------------------------------

TEST(MathMoveTowards, Cases) {
  struct Case {
    const char* name;
    Vec3 current, target;
    float step;
    Vec3 expected;
  };
  const Case cases[] = {
      {"zero distance, negative step", {1, 2, 3}, {1, 2, 3}, -5, {1, 2, 3}},
      {"partial step", {0, 0, 0}, {5, 0, 0}, 2, {2, 0, 0}},
      {"diagonal partial step", {1, 1, 1}, {4, 5, 1}, 2.5f, {2.5f, 3, 1}},
      {"exact step", {0, 0, 0}, {0, 3, 4}, 5, {0, 3, 4}},
      {"negative step moves away", {0, 0, 0}, {5, 0, 0}, -2, {-2, 0, 0}},
      {"negative step within reach still moves away", {0, 0, 0}, {1, 0, 0}, -2, {-2, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(moveTowards(c.current, c.target, c.step), c.expected);
  }
}

TEST(MathMoveTowards, ReachingLandsExactlyOnTarget) {
  // Values whose sums are inexact in float: adding the remaining delta back would miss.
  const Vec3 current{0.1f, 0.7f, -0.3f};
  const Vec3 target{1.3f, 0.2f, 2.9f};
  const float dist = glm::length(target - current);
  for (float step : {dist, dist * 1.5f, 1e6f}) {
    const Vec3 got = moveTowards(current, target, step);
    EXPECT_EQ(got.x, target.x);
    EXPECT_EQ(got.y, target.y);
    EXPECT_EQ(got.z, target.z);
  }
}

// --- lookRotation ------------------------------------------------------------------------------

TEST(MathLookRotation, ForwardIsDirectionAndUpIsClosestToUp) {
  struct Case {
    Vec3 direction, up;
  };
  const Case cases[] = {
      {{0, 0, 1}, kUp},   {{1, 0, 0}, kUp},     {{0, 0, -1}, kUp},        {{1, 1, 1}, kUp},
      {{0, -1, 0.5f}, kUp}, {{-3, 0.2f, -0.1f}, kUp}, {{0, 0, 1}, {1, 0, 0}},  {{2, 0, 0}, {0, 0, 7}},
      {{0, 1, 1e-3f}, kUp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dir " << c.direction.x << "," << c.direction.y << ","
                                    << c.direction.z);
    const Quat q = lookRotation(c.direction, c.up);
    expectUnit(q);
    const Vec3 f = glm::normalize(c.direction);
    const Vec3 upN = glm::normalize(c.up);
    expectNear(q * kForward, f, 1e-4f);
    expectNear(q * kUp, glm::normalize(upN - glm::dot(upN, f) * f), 1e-4f);
  }
}

TEST(MathLookRotation, MatchesEulerForSimpleDirections) {
  expectExactly(lookRotation(kForward), Quat(1, 0, 0, 0));
  expectSameRotation(lookRotation(kRight), yaw(90));
  expectSameRotation(lookRotation({0, -1, 1}), eulerToQuat({45, 0, 0}));
}

TEST(MathLookRotation, DegenerateInputsGiveFiniteRotations) {
  expectExactly(lookRotation(Vec3(0.0f)), Quat(1, 0, 0, 0));

  // Parallel to up, or no up at all: the shortest arc from +Z, i.e. a pure pitch here.
  expectSameRotation(lookRotation(kUp), eulerToQuat({-90, 0, 0}));
  expectSameRotation(lookRotation(-kUp), eulerToQuat({90, 0, 0}));
  expectSameRotation(lookRotation({0, 5, 0}, {0, 2, 0}), eulerToQuat({-90, 0, 0}));
  expectSameRotation(lookRotation(kRight, Vec3(0.0f)), yaw(90));
  // Exactly backwards along an up of +Z: no arc is shortest, so it turns about world up.
  expectSameRotation(lookRotation(-kForward, kForward), yaw(180));
}

// --- angleBetween ------------------------------------------------------------------------------

TEST(MathAngleBetween, Cases) {
  struct Case {
    const char* name;
    Quat a, b;
    float expected;
    float tol = 2e-3f;
  };
  const Quat q = eulerToQuat({20, 40, 60});
  const Case cases[] = {
      {"same", q, q, 0},
      {"q vs -q", q, -q, 0},
      {"yaw 90", Quat(1, 0, 0, 0), yaw(90), 90},
      {"yaw 180", Quat(1, 0, 0, 0), yaw(180), 180},
      {"yaw 270 is 90 the short way", Quat(1, 0, 0, 0), yaw(270), 90},
      {"relative, not absolute", yaw(30), yaw(100), 70},
      {"pitch after yaw", yaw(50), yaw(50) * eulerToQuat({30, 0, 0}), 30},
      // 2 * acos(0.999999) is about 0.162 degrees; float acos this close to 1 is coarse.
      {"below threshold", Quat(1, 0, 0, 0), yaw(0.15f), 0},
      {"above threshold", Quat(1, 0, 0, 0), yaw(0.17f), 0.17f, 0.005f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(angleBetween(c.a, c.b), c.expected, c.tol);
  }
  EXPECT_EQ(angleBetween(Quat(1, 0, 0, 0), yaw(0.15f)), 0.0f);
}

// --- slerp / rotateTowards ---------------------------------------------------------------------

TEST(MathSlerp, InterpolatesTheShortWayWithClampedT) {
  const Quat id(1, 0, 0, 0);
  const Quat to = yaw(90);
  expectExactly(slerp(id, to, -1.0f), id);
  expectExactly(slerp(id, to, 0.0f), id);
  expectExactly(slerp(id, to, 1.0f), to);
  expectExactly(slerp(id, to, 7.0f), to);
  expectSameRotation(slerp(id, to, 0.5f), yaw(45));
  expectSameRotation(slerp(id, to, 0.25f), yaw(22.5f));

  // yaw(270) has a negative dot with identity: halfway is -45, not 135.
  expectSameRotation(slerp(id, yaw(270), 0.5f), yaw(-45));
  expectSameRotation(slerp(id, -to, 0.5f), yaw(45));
}

TEST(MathSlerp, NearlyEqualInputsStayFiniteAndUnit) {
  const Quat a = eulerToQuat({10, 20, 30});
  const Quat b = a * yaw(1e-3f);
  for (float t : {0.1f, 0.5f, 0.9f}) {
    const Quat s = slerp(a, b, t);
    expectUnit(s);
    expectSameRotation(s, a);
  }
  expectUnit(slerp(a, a, 0.5f));
  expectUnit(slerp(a, -a, 0.5f));
}

TEST(MathRotateTowards, StepsByMaxDegreesAndReachesTargetExactly) {
  const Quat id(1, 0, 0, 0);
  const Quat to = yaw(90);

  const Quat partial = rotateTowards(id, to, 30);
  expectSameRotation(partial, yaw(30));
  EXPECT_NEAR(angleBetween(partial, to), 60, 1e-2f);

  for (float step : {90.0f, 90.5f, 1000.0f}) expectExactly(rotateTowards(id, to, step), to);
  // The same target with the opposite sign must come back as given, not negated.
  expectExactly(rotateTowards(id, -to, 180), -to);
  // Angle 0 (also below the angleBetween threshold): `to` itself, whatever the step.
  expectExactly(rotateTowards(to, -to, 5), -to);
  expectExactly(rotateTowards(id, yaw(0.1f), -5), yaw(0.1f));
  // Negative steps cannot move away: slerp clamps t at 0.
  expectExactly(rotateTowards(id, to, -10), id);
}

}  // namespace
}  // namespace ts
