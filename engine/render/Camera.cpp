/*
 * Converts between world space and the reference screen, and picks the view camera. Each
 * conversion reads the object's position and rotation afresh, so no cached matrix can go stale.
 * The screen conversions share one formula, an offset at depth 1 scaled by the field of view and
 * the fixed reference aspect, while projection takes its aspect from the caller. Attaching lists a
 * camera with its scene and activation stamps it; view relies on both.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/runtime/Engine.h"

namespace ts {

namespace {
// One count for the whole process: only the order between cameras matters.
uint64_t activations = 0;
}  // namespace

// Pre-increment makes the first stamp 1, so 0 means never activated, and no two activations tie in
// view.
void Camera::onActivated() {
  activation_ = ++activations;
}

glm::mat4 Camera::viewMatrix() const {
  glm::mat4 world =
      glm::translate(glm::mat4(1.0f), object().position()) * glm::mat4_cast(object().rotation());
  return glm::inverse(world);
}

glm::mat4 Camera::projection(float aspect) const {
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

Camera::Ray Camera::screenPointToRay(Vec2 screen) const {
  // Camera space at unit depth: x right, y up, z forward.
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = kScreenWidth / kScreenHeight;
  const Vec3 local((screen.x / kScreenWidth * 2.0f - 1.0f) * tanHalf * aspect,
                   (screen.y / kScreenHeight * 2.0f - 1.0f) * tanHalf, 1.0f);
  const Quat rot = object().rotation();
  // Scaling by nearClip moves the origin out to that depth. The centre (540, 960) gives local (0,
  // 0, 1), a ray straight ahead.
  return {object().position() + rot * (local * nearClip), glm::normalize(rot * local)};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = kScreenWidth / kScreenHeight;
  const Vec3 local((screen.x / kScreenWidth * 2.0f - 1.0f) * tanHalf * aspect,
                   (screen.y / kScreenHeight * 2.0f - 1.0f) * tanHalf, 1.0f);
  // Because local.z is 1, screen.z is depth along the forward axis, not length along a slanted
  // ray.
  return object().position() + object().rotation() * (local * screen.z);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Vec3 local = glm::inverse(object().rotation()) * (world - object().position());
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float aspect = kScreenWidth / kScreenHeight;
  // Depth 0 would divide by zero below. Negative depth passes through and mirrors x and y, so
  // callers must check the sign of z.
  if (local.z == 0.0f) return Vec3(0.0f);
  const float x = local.x / (local.z * tanHalf * aspect);
  const float y = local.y / (local.z * tanHalf);
  return {(x + 1.0f) * 0.5f * kScreenWidth, (y + 1.0f) * 0.5f * kScreenHeight, local.z};
}

void Camera::onAttach() { scene().cameras.push(this); }

void Camera::onDetach() { scene().cameras.remove(this); }

Camera* Camera::view(const Engine& engine) {
  // The scenes list their cameras: a tap on a scene of thousands of objects asks for the view
  // camera without walking them.
  Camera* best = nullptr;
  for (const Scene* s : {&engine.scene(), &engine.keptScene()})
    for (Camera* cam : s->cameras)
      if (cam && cam->enabled() && !cam->removed() && cam->object().activeInHierarchy())
        if (!best || cam->activation_ > best->activation_) best = cam;
  return best;
}

void Camera::describe(ClassBinder<Camera>& d) {
  d.field("fieldOfView", &Camera::fieldOfView)
      .optional()
      .field("nearClip", &Camera::nearClip)
      .optional()
      .field("farClip", &Camera::farClip)
      .optional()
      .field("background", &Camera::background)
      .optional();
}
TAPSTORY_CLASS(Camera)

}  // namespace ts
