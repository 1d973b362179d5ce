#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

constexpr double kRadToDeg = 57.295779513082320876798154814105;

Quat axisAngle(float degrees, Vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// Maps any angle into [0, 360); the float cast of e.g. 359.9999999 would round up to 360.
float normaliseDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  float f = static_cast<float>(d);
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quat eulerToQuat(Vec3 degrees) {
  return axisAngle(degrees.y, kUp) * axisAngle(degrees.x, kRight) * axisAngle(degrees.z, kForward);
}

Vec3 quatToEuler(Quat q) {
  // Double precision keeps the round trip accurate near the gimbal poles.
  double w = q.w, x = q.x, y = q.y, z = q.z;
  const double len = std::sqrt(w * w + x * x + y * y + z * z);
  if (len == 0.0) return Vec3(0.0f);
  w /= len, x /= len, y /= len, z /= len;

  // Elements m<row><col> of the rotation matrix R = Ry * Rx * Rz.
  const double m00 = 1.0 - 2.0 * (y * y + z * z);
  const double m02 = 2.0 * (x * z + w * y);
  const double m10 = 2.0 * (x * y + w * z);
  const double m11 = 1.0 - 2.0 * (x * x + z * z);
  const double m12 = 2.0 * (y * z - w * x);
  const double m20 = 2.0 * (x * z - w * y);
  const double m22 = 1.0 - 2.0 * (x * x + y * y);

  // Row 1 is (cos x sin z, cos x cos z, -sin x); column 2 is (cos x sin y, -sin x, cos x cos y).
  const double cosX = std::sqrt(m10 * m10 + m11 * m11);
  const double ex = std::atan2(-m12, cosX);
  double ey, ez;
  if (cosX > 1e-6) {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: yaw and roll share one axis, so put all of it into yaw.
    ey = std::atan2(-m20, m00);
    ez = 0.0;
  }
  return {normaliseDegrees(ex * kRadToDeg), normaliseDegrees(ey * kRadToDeg),
          normaliseDegrees(ez * kRadToDeg)};
}

Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep) {
  const Vec3 delta = target - current;
  const float sq = glm::dot(delta, delta);
  if (sq == 0.0f || (maxStep >= 0.0f && sq <= maxStep * maxStep)) return target;
  return current + delta / std::sqrt(sq) * maxStep;
}

Quat lookRotation(Vec3 direction, Vec3 up) {
  const float dirLen2 = glm::dot(direction, direction);
  if (!(dirLen2 > 0.0f)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
  const Vec3 forward = direction / std::sqrt(dirLen2);

  const float upLen2 = glm::dot(up, up);
  const Vec3 upN = upLen2 > 0.0f ? up / std::sqrt(upLen2) : Vec3(0.0f);
  const Vec3 right = glm::cross(upN, forward);
  const float rightLen2 = glm::dot(right, right);

  if (rightLen2 < 1e-12f) {
    // No usable up (parallel to direction, or zero): take the shortest arc from +Z, which
    // matches pure pitch when looking straight up or down. Exactly backwards: yaw 180.
    const float c = glm::dot(kForward, forward);
    if (c < -0.999999f) return Quat(0.0f, 0.0f, 1.0f, 0.0f);
    return glm::normalize(Quat(1.0f + c, glm::cross(kForward, forward)));
  }

  const Vec3 r = right / std::sqrt(rightLen2);
  const Vec3 u = glm::cross(forward, r);
  return glm::normalize(glm::quat_cast(glm::mat3(r, u, forward)));
}

float angleBetween(Quat a, Quat b) {
  const float d = std::abs(glm::dot(a, b));
  if (d > 0.999999f) return 0.0f;
  return glm::degrees(2.0f * std::acos(std::min(1.0f, d)));
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = angleBetween(from, to);
  if (angle == 0.0f) return to;
  return slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat slerp(Quat from, Quat to, float t) {
  // The endpoints come back unchanged (not negated), so callers can reach `to` exactly.
  if (!(t > 0.0f)) return from;
  if (t >= 1.0f) return to;

  float cosTheta = glm::dot(from, to);
  Quat target = to;
  if (cosTheta < 0.0f) {
    target = -to;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 0.9995f) {
    // Nearly equal: sin(theta) is too small to divide by, and lerp is as accurate here.
    return glm::normalize(from * (1.0f - t) + target * t);
  }
  const float theta = std::acos(cosTheta);
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return glm::normalize(from * wa + target * wb);
}

}  // namespace ts
