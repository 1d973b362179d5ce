#pragma once
// Scene: the objects of one loaded scene file, its scripts in creation order, its assets
// and templates. Loading another scene replaces it whole; its sequences end with it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SlotList.h"
#include "engine/data/Assets.h"
#include "engine/scene/SceneObject.h"

namespace ts {

class Engine;
class SceneScript;
class AnimationController;
class Trail;
class Camera;
class PhysicsWorld;
class Joystick;
class TweenRunner;

class Scene {
 public:
  Scene(Engine& engine, std::string name, std::string file, int index);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  // Position in the build's scene list (-1 for the scene of objects kept across loads).
  int index() const { return index_; }

  const ObjectList& roots() const {
    if (rootHoles_) closeRootGaps();
    return roots_;
  }
  SceneObject& addRoot(std::string_view name);
  // A path of names from the scene root ("Canvas/Win/Continue"), or nullptr.
  SceneObject* find(std::string_view path) const;
  // Active objects with the tag, in scene order (depth first, children in order).
  std::vector<SceneObject*> findWithTag(std::string_view tag) const;
  // The first component of class T, enabled or not, on an object active in the hierarchy.
  template <class T>
  T* findObjectOfType() const {
    T* found = nullptr;
    visit([&](SceneObject& o) {
      if (found || !o.activeInHierarchy()) return;
      if (T* t = o.getComponent<T>()) found = t;
    });
    return found;
  }
  // Depth-first over every object, children in order.
  template <class F>
  void visit(F&& f) const {
    for (const auto& r : roots())
      if (r) visitFrom(*r, f);
  }

  // Copies a template: all components with fresh state; creation hooks run now, scene-start
  // hooks before the next frame. Traced as "spawn".
  SceneObject& instantiate(const TemplateRef& t, Vec3 position, Quat rotation,
                           SceneObject* parent = nullptr);
  // Destroys the object with its children at the end of the frame; its hooks stop now.
  void destroy(SceneObject& o);

  // Frame phases run by the engine.
  void runSceneStarts();
  void runFrameHooks();
  void runPhysicsStepHooks();
  void endOfFrame();

  // Loader and engine plumbing.
  void finishBuild();  // runs the creation hooks of every active script, in scene order
  bool built() const { return built_; }
  void onActivated(SceneObject& subtree);
  void registerCreated(SceneScript& s);
  void retire(std::unique_ptr<Component> c);
  void markForRemoval(Component& c);
  std::unique_ptr<SceneObject> detachRoot(SceneObject& o);
  // Moves the ownership of `o` to `parent`'s children (nullptr: the roots); SceneObject::setParent.
  void reparent(SceneObject& o, SceneObject* parent);
  void adoptRoot(std::unique_ptr<SceneObject> o);

  std::map<std::string, std::shared_ptr<const TemplateData>, std::less<>> templates;
  std::map<std::string, std::shared_ptr<const SpriteAsset>, std::less<>> sprites;
  std::map<std::string, std::shared_ptr<const MaterialAsset>, std::less<>> materials;
  // Controllers advanced in the animation phase, in attach order (null once detached).
  SlotList<AnimationController, &Component::listSlot_> animators;
  // Trails sampled after the animation phase, in attach order (null once detached).
  SlotList<Trail, &Component::listSlot_> trails;
  // Cameras, in attach order (null once detached): the view camera is found among them.
  SlotList<Camera, &Component::listSlot_> cameras;
  size_t scriptCount() const { return scripts_.size(); }
  // The scene's physics world (bodies, colliders, contacts, ray casts); made on first use.
  PhysicsWorld& physics();
  bool hasPhysics() const { return physics_ != nullptr; }
  // On-screen joysticks, in attach order (null once detached).
  std::vector<Joystick*> joysticks;
  // The tweens started by this scene's scripts; they end with the scene.
  TweenRunner& tweens() const { return *tweens_; }

 private:
  template <class F>
  static void visitFrom(SceneObject& o, F& f) {
    f(o);
    for (const auto& c : o.children())
      if (c) visitFrom(*c, f);
  }
  void runCreation(SceneObject& subtree);
  // A component is about to be freed: it leaves the lists that walk it.
  void forget(Component& c);
  void closeRootGaps() const;
  void closeRootGapsWhenSparse();
  void freeDestroyed();

  Engine* engine_;
  std::string name_;
  std::string file_;
  int index_;
  bool built_ = false;
  uint64_t nextOrder_ = 0;
  std::unique_ptr<TweenRunner> tweens_;
  // A root destroyed or moved away leaves a gap, closed at the next look at the roots.
  mutable ObjectList roots_;
  mutable size_t rootHoles_ = 0;
  SlotList<SceneScript, &Component::listSlot_> scripts_;        // creation order
  SlotList<SceneScript, &Component::startSlot_> pendingStart_;  // created, not yet started
  std::vector<SceneScript*> creating_;  // creation passes, innermost last
  std::vector<Component*> pendingRemoval_;
  std::vector<SceneObject*> pendingDestroy_;
  std::vector<std::unique_ptr<Component>> graveyard_;
  std::vector<std::unique_ptr<SceneObject>> objectGraveyard_;
  std::unique_ptr<PhysicsWorld> physics_;
};

}  // namespace ts
