/*
 * Components reach their scene and engine through the owning object. SceneScript::start sets
 * startedSequences_, and markRemoved asks the scheduler to end sequences only when it is set.
 */
#include "engine/scene/Component.h"

#include "engine/data/Reflect.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SceneScript.h"

namespace ts {

Scene& Component::scene() const { return owner_->scene(); }
Engine& Component::engine() const { return owner_->scene().engine(); }
const std::string& Component::className() const { return info_->name; }

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before the scene is built nothing is announced here; Scene::runCreation calls onActivated for
  // enabled components afterwards.
  if (on && !removed_ && owner_->activeInHierarchy() && owner_->scene().built()) onActivated();
  if (engine().trace().on())
    engine().trace().event("enabled").str("obj", owner_->path()).str("comp", className()).flag("on", on);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && !removed_ && owner_->activeInHierarchy();
}

std::string Component::path() const {
  std::string p = owner_->path() + "#" + className();
  int index = 0;
  for (const auto& c : owner_->components()) {
    if (c.get() == this) return index == 0 ? p : p + ":" + std::to_string(index);
    // Only earlier components of the same class count: the third of its class gets ":2".
    index += c->className() == className();
  }
  return p;  // no longer on its object
}

void Component::markRemoved() {
  removed_ = true;
  if (startedSequences_) engine().scheduler().endStartedBy(this);
}

SequenceHandle SceneScript::start(TimedSequence sequence) {
  startedSequences_ = true;
  // The sequence is tied to the scene, so a scene change ends it unless keepAcrossLoads has moved
  // it.
  return engine().scheduler().start(std::move(sequence), &scene(), this);
}

void SceneScript::stop(SequenceHandle handle) { engine().scheduler().stop(handle); }

}  // namespace ts
