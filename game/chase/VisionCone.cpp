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

// Both passes cast the same fan of rays in the same frame, so one cast per ray serves them:
// against the union of the masks while the cone still watches (its first hit is what the
// detection asks for, and, when on an obstacle layer, also where the mesh's ray ends), and
// against the obstacle layers alone where the mesh needs it. What either pass sees is what
// a pass of its own would see; the detection's lines and log come in its own pass.
void VisionCone::buildMesh() {
  const int n = rayCount;
  seenOnRay_ = -1;
  if (n < 0) return;  // refused at load; nothing to build
  vertices_.assign(static_cast<size_t>(n) + 2, Vec3(0.0f));
  indices_.clear();
  const SceneObject& self = object();
  const Vec3 origin = self.position();
  const Vec3 forward = self.forward();
  const Quat toLocal = glm::inverse(self.rotation());
  const Vec3 scale = self.lossyScale();
  PhysicsWorld& physics = scene().physics();
  const uint32_t both = (obstacleMask | detectionMask).bits;
  const float step = viewAngle / static_cast<float>(n);
  float angle = -viewAngle / 2.0f;
  for (int k = 1; k <= n + 1; ++k) {
    const Vec3 direction = turnedAboutUp(forward, angle);
    RaycastHit hit;
    bool blocked;
    if (!hasDetected && seenOnRay_ < 0) {
      blocked = physics.raycast(origin, direction, viewDistance, both, hit);
      if (blocked && detectionMask.contains(hit.object->layer())) {
        seenOnRay_ = k - 1;
        seen_ = Ref<SceneObject>(hit.object);
      }
      if (blocked && !obstacleMask.contains(hit.object->layer()))
        blocked = physics.raycast(origin, direction, viewDistance, obstacleMask.bits, hit);
    } else {
      blocked = physics.raycast(origin, direction, viewDistance, obstacleMask.bits, hit);
    }
    const Vec3 end = blocked ? hit.point : origin + direction * viewDistance;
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
  DebugLines& lines = engine().debugLines();
  const float step = viewAngle / static_cast<float>(rayCount);
  float angle = -viewAngle / 2.0f;
  // The rays up to the first that met a detected body, as the mesh pass cast them.
  const int last = seenOnRay_ >= 0 ? seenOnRay_ : rayCount;
  for (int i = 0; i <= last; ++i) {
    lines.ray(origin, turnedAboutUp(forward, angle) * viewDistance, Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    angle += step;
  }
  if (seenOnRay_ < 0) return;
  Log::info("Caught");
  hasDetected = true;
  Log::info("Detected object: " + seen_->name());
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
