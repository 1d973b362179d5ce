#pragma once
// Vector and rotation types and the geometry helpers every script uses.
//
// Conventions: Y up; forward = local +Z, right = local +X; angles in degrees; a positive
// angle about the up axis turns forward towards right. Euler (x, y, z) composes as z about
// forward, then x about right, then y about up: q = qy * qx * qz. 32-bit floats.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace ts {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline constexpr Vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kRight{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 kForward{0.0f, 0.0f, 1.0f};

// Rotation from Euler angles in degrees (q = qy * qx * qz), and back (each angle in [0, 360)).
Quat eulerToQuat(Vec3 degrees);
Vec3 quatToEuler(Quat q);

// The target itself when the remaining distance is zero, or when maxStep is not negative and
// the squared remaining distance is at most maxStep squared; else current moved maxStep
// along the straight line (a negative maxStep moves away).
Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep);

// The rotation whose forward is `direction` and whose up is as close as possible to `up`.
// A zero direction gives the identity.
Quat lookRotation(Vec3 direction, Vec3 up = kUp);

// 2 * arccos(min(1, |dot|)) in degrees; 0 when |dot| exceeds 0.999999.
float angleBetween(Quat a, Quat b);

// `to` when the angle between them is 0, else slerp(from, to, min(1, maxDegrees / angle)).
Quat rotateTowards(Quat from, Quat to, float maxDegrees);

// Spherical interpolation by the shortest way, t clamped to [0, 1].
Quat slerp(Quat from, Quat to, float t);

}  // namespace ts
