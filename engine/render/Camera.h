#pragma once
// Camera: a viewpoint on the scene. The view camera (what the window shows and what taps
// are cast from) is the most recently activated Camera that is active and enabled; when it
// goes inactive, the one activated before it takes over.
//
// Camera space: x right, y up, z forward (the object's local axes); the projection maps
// it to clip space with depth growing forward.
#include <cstdint>
#include <glm/mat4x4.hpp>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Engine;

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.1f;  // world units
  float farClip = 100.0f;  // world units
  Vec4 background{0.55f, 0.62f, 0.72f, 1.0f};  // what is drawn where nothing else is

  // World to camera space (the object's scale is ignored).
  glm::mat4 viewMatrix() const;
  // Camera to clip space for a viewport of this width / height.
  glm::mat4 projection(float aspect) const;

  // The reference screen that overlay and pointer positions are given on (pixels, origin
  // bottom-left, y up); the window shows it letterboxed.
  static constexpr float kScreenWidth = 1080.0f;
  static constexpr float kScreenHeight = 1920.0f;
  struct Ray {
    Vec3 origin;     // world, on the near plane
    Vec3 direction;  // world, unit
  };
  // The ray from the camera through a point of the reference screen.
  Ray screenPointToRay(Vec2 screen) const;
  // The world point under a screen point at `screen.z` world units in front of the camera.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  // A world point on the reference screen; z is its distance in front of the camera
  // (negative: behind).
  Vec3 worldToScreenPoint(Vec3 world) const;

  // The order of the last activation; larger is more recent.
  uint64_t activationOrder() const { return activation_; }
  void onActivated() override;
  void onAttach() override;
  void onDetach() override;

  // The view camera of the engine's scenes (objects kept across loads included), or nullptr.
  static Camera* view(const Engine& engine);
  static void describe(ClassBinder<Camera>& d);

 private:
  uint64_t activation_ = 0;
};

}  // namespace ts
