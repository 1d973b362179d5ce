#include "game/chase/VisionCone.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

Vec3 turnedAboutUp(Vec3 forward, float degrees) {
  return glm::angleAxis(glm::radians(degrees), kUp) * forward;
}

}  // namespace

void VisionCone::onSceneStart() {
  meshHolder = object().getComponent<MeshHolder>();
  mesh = std::make_shared<Mesh>();
  meshHolder->mesh = mesh;
}

void VisionCone::onFrame() {
  buildMesh();
  detect();
}

void VisionCone::buildMesh() {
  const int n = rayCount;
  if (n < 0) return;  // refused at load; nothing to build
  vertices_.assign(static_cast<size_t>(n) + 2, Vec3(0.0f));
  indices_.clear();
  const SceneObject& self = object();
  const Vec3 origin = self.position();
  const Vec3 forward = self.forward();
  const Quat toLocal = glm::inverse(self.rotation());
  const Vec3 scale = self.lossyScale();
  PhysicsWorld& physics = scene().physics();
  const float step = viewAngle / static_cast<float>(n);
  float angle = -viewAngle / 2.0f;
  for (int k = 1; k <= n + 1; ++k) {
    const Vec3 direction = turnedAboutUp(forward, angle);
    RaycastHit hit;
    const Vec3 end = physics.raycast(origin, direction, viewDistance, obstacleMask.bits, hit)
                         ? hit.point
                         : origin + direction * viewDistance;
    vertices_[static_cast<size_t>(k)] = (toLocal * (end - origin)) / scale;
    if (k >= 2) {
      indices_.push_back(0);
      indices_.push_back(static_cast<uint32_t>(k - 1));
      indices_.push_back(static_cast<uint32_t>(k));
    }
    angle += step;
  }
  mesh->clear();
  mesh->setVertices(vertices_);
  mesh->setTriangles(indices_);
  mesh->recalculateNormals();
}

void VisionCone::detect() {
  if (hasDetected || rayCount < 0) return;
  const SceneObject& self = object();
  const Vec3 origin = self.position();
  const Vec3 forward = self.forward();
  const uint32_t mask = (obstacleMask | detectionMask).bits;
  PhysicsWorld& physics = scene().physics();
  DebugLines& lines = engine().debugLines();
  const float step = viewAngle / static_cast<float>(rayCount);
  float angle = -viewAngle / 2.0f;
  for (int i = 0; i <= rayCount; ++i) {
    const Vec3 direction = turnedAboutUp(forward, angle);
    lines.ray(origin, direction * viewDistance, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    RaycastHit hit;
    if (physics.raycast(origin, direction, viewDistance, mask, hit) &&
        detectionMask.contains(hit.object->layer())) {
      Log::info("Caught");
      hasDetected = true;
      Log::info("Detected object: " + hit.object->name());
      break;
    }
    angle += step;
  }
}

void VisionCone::describe(ClassBinder<VisionCone>& d) {
  d.field("viewDistance", &VisionCone::viewDistance).optional()
      .field("viewAngle", &VisionCone::viewAngle).optional()
      .field("obstacleMask", &VisionCone::obstacleMask).optional()
      .field("detectionMask", &VisionCone::detectionMask).optional()
      .field("rayCount", &VisionCone::rayCount).optional().atLeast(0);
}
TAPSTORY_CLASS(VisionCone)

}  // namespace ts
