#pragma once
// Component: anything attached to a SceneObject (scripts and the engine's own components).
//
// A component is owned by its object. It is described once by its class's describe()
// (fields and operations), which the loader, validation, dumps and calls by name all use.
#include <cstddef>
#include <string>

#include "engine/core/Ref.h"

namespace ts {

class SceneObject;
class Scene;
class Engine;
struct ClassInfo;

class Component : public Tracked {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  ~Component() override = default;

  SceneObject& object() const { return *owner_; }
  Scene& scene() const;
  Engine& engine() const;
  const ClassInfo& classInfo() const { return *info_; }
  const std::string& className() const;

  bool enabled() const { return enabled_; }
  // Traced as "enabled". Scripts: a disabled script gets no scene-start or frame hooks.
  void setEnabled(bool on);
  // Enabled, not marked for removal, and its object is active in the hierarchy.
  bool isActiveAndEnabled() const;
  // Sets the flag from scene data, before the scene is current (not traced).
  void initEnabled(bool on) { enabled_ = on; }
  // Marked for removal at the end of the frame, or already removed.
  bool removed() const { return removed_; }

  // "Path/To/Object#Class", or "#Class:1" for the second of its class on the object: the
  // reference a scene file would write, for messages and dumps.
  std::string path() const;

  // A component owned by another one instead of listed on an object (a state callback):
  // its class, and the object whose scene it works in (set by its holder before it runs).
  // A null `info` keeps the class it has.
  void bindPart(const ClassInfo* info, SceneObject* owner) {
    if (info) info_ = info;
    owner_ = owner;
  }

  // Engine components hook into their scene's per-frame phases here (animation, overlay).
  virtual void onAttach() {}
  virtual void onDetach() {}
  // The component has just become active and enabled: its scene was built with it active,
  // its object (or a parent) was activated, or it was enabled on an active object. Runs
  // before the creation hooks of that activation; it may only note the moment (cameras
  // keep the order in which they were activated).
  virtual void onActivated() {}

 private:
  friend class SceneObject;
  friend class Scene;
  friend class ClassRegistry;
  template <class C>
  friend class ClassBinder;

  // Stops its hooks at once and ends the sequences it started: their steps would run on a
  // component that is about to be freed.
  void markRemoved();

  SceneObject* owner_ = nullptr;
  const ClassInfo* info_ = nullptr;
  bool enabled_ = true;
  bool removed_ = false;
  // Places in the scene's lists that walk it (its hooks, its animation; its start).
  size_t listSlot_ = static_cast<size_t>(-1);
  size_t startSlot_ = static_cast<size_t>(-1);

 protected:
  bool startedSequences_ = false;  // spares the scheduler a search for most components
};

}  // namespace ts
