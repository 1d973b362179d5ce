#pragma once
#include <memory>
#include <vector>

#include "engine/physics/LayerMask.h"
#include "engine/render/ProceduralMesh.h"
#include "engine/scene/SceneScript.h"

namespace ts {

// The guard's view cone: a flat fan of rays from the object's position around its
// forward direction, cut short by obstacles, rebuilt as a mesh every frame; the first body
// of a detection layer that a ray reaches is reported once.
class VisionCone : public SceneScript {
 public:
  float viewDistance = 10.0f;  // units, the length of every ray
  float viewAngle = 90.0f;     // degrees, the full opening
  LayerMask obstacleMask;      // layers that cut rays short
  LayerMask detectionMask;     // layers whose bodies are detected
  int32_t rayCount = 50;       // angular steps; the fan has rayCount + 1 rays

  void onSceneStart() override;
  void onFrame() override;
  bool detected() const { return hasDetected; }
  const Mesh* coneMesh() const { return mesh.get(); }
  static void describe(ClassBinder<VisionCone>& d);

 private:
  void buildMesh();
  void detect();

  Ref<MeshHolder> meshHolder;
  std::shared_ptr<Mesh> mesh;
  bool hasDetected = false;
  // Kept between frames so that a rebuild allocates nothing.
  std::vector<Vec3> vertices_;
  std::vector<uint32_t> indices_;
  // This frame's first ray (0-based) whose first hit is a detected body, or -1; and that body.
  int seenOnRay_ = -1;
  Ref<SceneObject> seen_;
};

}  // namespace ts
