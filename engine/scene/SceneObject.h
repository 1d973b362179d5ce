#pragma once
// SceneObject: a node of a loaded scene.
//
// It has a name (unique among its siblings), a tag ("Untagged" unless set), a layer (0..31),
// its own active flag, a local placement relative to its parent, ordered children and
// ordered components, all owned by it. It is active in the hierarchy when it and every
// parent are active.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Pool.h"
#include "engine/core/Ref.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Scene;
class SceneObject;

// The children and components of an object, in blocks of the runtime's free lists: a load
// makes one list of each for most objects, which the allocator's search would cost more
// than the rest of the object.
using ObjectList = std::vector<std::unique_ptr<SceneObject>, pool::Allocator<std::unique_ptr<SceneObject>>>;
using ComponentList = std::vector<std::unique_ptr<Component>, pool::Allocator<std::unique_ptr<Component>>>;

class SceneObject : public Tracked {
 public:
  SceneObject(Scene& scene, std::string_view name);
  ~SceneObject() override;
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  // Names from the scene root joined by '/'.
  std::string path() const;
  Scene& scene() const { return *scene_; }

  const std::string& tag() const { return tag_; }
  void setTag(std::string_view tag) { tag_.assign(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Traced as "active" when the flag changes. Activating runs the creation hooks of
  // scripts below that never ran them; their scene-start hooks run before the next frame.
  void setActive(bool on);
  // Real seconds of the run at which the own flag last turned on; -infinity when it has been
  // on since the scene was built. For transitions drawn by a viewer.
  double shownAt() const { return shownAt_; }

  SceneObject* parent() const { return parent_; }
  const ObjectList& children() const {
    if (childHoles_) closeChildGaps();
    return children_;
  }
  SceneObject* child(std::string_view name) const;
  // The child at `index`; throws SceneDataError naming this object when it has no such child.
  SceneObject& childAt(size_t index) const;
  // Moves this object under `parent` (nullptr: a root of its scene), after the parent's
  // other children. With `keepWorld` its world position and rotation stay where they are
  // (its local scale is kept as it is); otherwise its local placement does. Throws
  // SceneDataError for a parent in another scene or below this object.
  void setParent(SceneObject* parent, bool keepWorld = true);
  // A path of child names below this object ("A/B").
  SceneObject* find(std::string_view path) const;

  // Placement. Local values are relative to the parent; rotations are quaternions,
  // positions and scales in world units.
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  void setLocalRotation(Quat q) { localRotation_ = q; }
  void setLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void setPosition(Vec3 world);
  void setRotation(Quat world);
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  const ComponentList& components() const { return components_; }
  // The n-th component (0-based) whose class is named `className`, or nullptr.
  Component* component(std::string_view className, int index = 0) const;
  // The first component of class T (or derived) that is not removed.
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (!c->removed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T& addComponent();
  // The first component of class T; throws SceneDataError naming the object and the class
  // when there is none (a script's "the scene must supply it").
  template <class T>
  T& requireComponent() const {
    if (T* t = getComponent<T>()) return *t;
    throw SceneDataError(path() + " has no " + (ClassOf<T>::info ? ClassOf<T>::info->name : std::string("such component")));
  }

  // Removes a component before the next line runs: every Ref to it dies at once; its
  // memory goes at the end of the frame (it may be the code that is running).
  void removeComponentNow(Component& c);
  // Stops the component's hooks at once and frees it at the end of the frame; others may
  // still read it until then.
  void removeComponentAtEndOfFrame(Component& c);

  // Used by the loader and by copies of templates.
  SceneObject& addChild(std::string_view name);
  void reserveChildren(size_t n) { children_.reserve(n); }
  void reserveComponents(size_t n) { components_.reserve(n); }
  Component& attach(std::unique_ptr<Component> c, const ClassInfo& info);
  void setActiveQuietly(bool on) { activeSelf_ = on; }
  // Not (yet) part of the scene tree: a template copy being built. Its scripts are not
  // registered until the scene adopts it.
  void markDetached() { detached_ = true; }
  bool detached() const { return detached_; }

 private:
  friend class Scene;
  friend class TweenRunner;
  void activateSubtree();
  // A destroyed child leaves a gap, so that destroying costs the same however many siblings
  // there are; the gaps close, in one pass, at the next look at the children.
  std::unique_ptr<SceneObject> takeChild(SceneObject& child);
  void closeChildGaps() const;

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool detached_ = false;
  double shownAt_ = -1e300;
  uint32_t tweens_ = 0;  // tweens of any scene's pool that act on it (told when it goes)
  bool destroyPending_ = false;
  SceneObject* parent_ = nullptr;
  size_t slot_ = 0;  // index in the parent's children, or in the scene's roots
  mutable size_t childHoles_ = 0;
  mutable ObjectList children_;
  ComponentList components_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
};

template <class T>
T& SceneObject::addComponent() {
  if (!ClassOf<T>::info) throw SceneDataError("addComponent: class is not registered");
  return static_cast<T&>(attach(ClassOf<T>::info->create(), *ClassOf<T>::info));
}

// Show or hide an object (set its own active flag), as the game's scripts word it.
inline void show(const Ref<SceneObject>& o) { o->setActive(true); }
inline void hide(const Ref<SceneObject>& o) { o->setActive(false); }

}  // namespace ts
