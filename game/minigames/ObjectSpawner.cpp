#include "game/minigames/ObjectSpawner.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/runtime/Engine.h"

namespace ts {

namespace {

glm::mat4 worldMatrix(const SceneObject& o) {
  return glm::translate(glm::mat4(1.0f), o.position()) * glm::mat4_cast(o.rotation()) *
         glm::scale(glm::mat4(1.0f), o.lossyScale());
}

}  // namespace

void ObjectSpawner::onSceneStart() { start(spawn()); }

TimedSequence ObjectSpawner::spawn() {
  for (;;) {
    co_await wait(spawnInterval);
    const Bounds box = spawnArea->bounds();
    const Vec3 c = box.center();
    const Vec3 e = box.extents();
    Random& random = engine().random();
    Vec3 point;
    point.x = random.range(c.x - e.x, c.x + e.x);
    point.y = random.range(c.y - e.y, c.y + e.y);
    point.z = random.range(c.z - e.z, c.z + e.z);
    // Into the area's object's frame, then out of the spawner's: the box as seen from the
    // spawner (the same point when the area is the spawner's own).
    const Vec3 local = glm::inverse(worldMatrix(spawnArea->object())) * glm::vec4(point, 1.0f);
    const Vec3 world = worldMatrix(object()) * glm::vec4(local, 1.0f);
    scene().instantiate(objectToSpawn, world, Quat(1.0f, 0.0f, 0.0f, 0.0f), &object());
  }
}

void ObjectSpawner::describe(ClassBinder<ObjectSpawner>& d) {
  d.field("objectToSpawn", &ObjectSpawner::objectToSpawn)
      .field("spawnInterval", &ObjectSpawner::spawnInterval).optional().atLeast(0)
      .field("spawnArea", &ObjectSpawner::spawnArea);
}
TAPSTORY_CLASS(ObjectSpawner)

}  // namespace ts
