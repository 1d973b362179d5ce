#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/runtime/Engine.h"

namespace ts {

namespace {
// One count for the whole process: only the order between cameras matters.
uint64_t activations = 0;
}  // namespace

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

Camera* Camera::view(const Engine& engine) {
  Camera* best = nullptr;
  auto consider = [&](SceneObject& o) {
    if (!o.activeInHierarchy()) return;
    for (const auto& c : o.components())
      if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled() && !cam->removed())
        if (!best || cam->activation_ > best->activation_) best = cam;
  };
  engine.scene().visit(consider);
  engine.keptScene().visit(consider);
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
