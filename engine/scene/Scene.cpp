#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneScript.h"
#include "engine/tween/TweenRunner.h"

namespace ts {

Scene::Scene(Engine& engine, std::string name, std::string file, int index)
    : engine_(&engine),
      name_(std::move(name)),
      file_(std::move(file)),
      index_(index),
      tweens_(std::make_unique<TweenRunner>(engine)) {}

Scene::~Scene() {
  // The tweens go first, quietly, so that the objects leaving below need not tell them.
  tweens_->endAll();
  // Children before parents is not needed: every object expires its own Refs.
  scripts_.clear();
  pendingStart_.clear();
  roots_.clear();
  graveyard_.clear();
  objectGraveyard_.clear();
}

PhysicsWorld& Scene::physics() {
  if (!physics_) physics_ = std::make_unique<PhysicsWorld>(*this);
  return *physics_;
}

SceneObject& Scene::addRoot(std::string name) {
  roots_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name() != head) continue;
    if (slash == std::string_view::npos) return r.get();
    return r->find(path.substr(slash + 1));
  }
  return nullptr;
}

std::vector<SceneObject*> Scene::findWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  visit([&](SceneObject& o) {
    if (o.tag() == tag && o.activeInHierarchy()) out.push_back(&o);
  });
  return out;
}

void Scene::registerCreated(SceneScript& s) {
  // Hooks go in creation order, so a script is listed when it is created, not attached.
  s.order_ = nextOrder_++;
  scripts_.push_back(&s);
  pendingStart_.push_back(&s);
}

void Scene::finishBuild() {
  built_ = true;
  // A creation hook may move a root away (kept across loads): walk a snapshot.
  std::vector<SceneObject*> roots;
  for (const auto& r : roots_) roots.push_back(r.get());
  for (SceneObject* r : roots)
    if (r->activeSelf()) runCreation(*r);
}

void Scene::onActivated(SceneObject& subtree) { runCreation(subtree); }

void Scene::runCreation(SceneObject& root) {
  // Collect first: a creation hook may activate, add or remove objects.
  std::vector<SceneScript*> toCreate;
  auto collect = [&](auto& self, SceneObject& o) -> void {
    if (!o.activeSelf()) return;
    for (const auto& c : o.components()) {
      if (c->removed()) continue;
      if (c->enabled()) c->onActivated();
      if (auto* s = dynamic_cast<SceneScript*>(c.get()); s && !s->created_) toCreate.push_back(s);
    }
    for (const auto& child : o.children()) self(self, *child);
  };
  collect(collect, root);
  for (SceneScript* s : toCreate) {
    if (s->created_ || s->removed() || !s->object().activeInHierarchy()) continue;
    s->created_ = true;
    s->scene().registerCreated(*s);  // its scene, should an earlier hook have moved it
    engine_->callHook(*s, [s] { s->onCreate(); });
  }
}

void Scene::runSceneStarts() {
  // By index: a scene-start hook may activate objects whose scripts then join this pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    SceneScript* s = pendingStart_[i];
    if (!s || s->started_ || s->removed() || !s->enabled() || !s->object().activeInHierarchy())
      continue;
    s->started_ = true;
    engine_->callHook(*s, [s] { s->onSceneStart(); });
  }
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(),
                                     [](SceneScript* s) { return !s || s->started_ || s->removed(); }),
                      pendingStart_.end());
}

void Scene::runFrameHooks() {
  for (size_t i = 0; i < scripts_.size(); ++i) {
    SceneScript* s = scripts_[i];
    if (!s || !s->started_ || !s->isActiveAndEnabled()) continue;
    engine_->callHook(*s, [s] { s->onFrame(); });
  }
}

void Scene::runPhysicsStepHooks() {
  for (size_t i = 0; i < scripts_.size(); ++i) {
    SceneScript* s = scripts_[i];
    if (!s || !s->started_ || !s->isActiveAndEnabled()) continue;
    engine_->callHook(*s, [s] { s->onPhysicsStep(); });
  }
}

SceneObject& Scene::instantiate(const TemplateRef& t, Vec3 position, Quat rotation,
                                SceneObject* parent) {
  if (!t.set()) throw MissingReference("the template to copy is not set");
  SceneObject& o = SceneLoader::instantiate(*this, *t.data, parent);
  o.setPosition(position);
  o.setRotation(rotation);
  engine_->trace().event("spawn").str("obj", o.path()).str("template", t.name());
  if (o.activeInHierarchy()) runCreation(o);
  return o;
}

void Scene::destroy(SceneObject& o) {
  if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), &o) != pendingDestroy_.end())
    return;
  auto stopHooks = [](SceneObject& x) {
    for (const auto& c : x.components()) c->markRemoved();
  };
  visitFrom(o, stopHooks);
  pendingDestroy_.push_back(&o);
}

void Scene::retire(std::unique_ptr<Component> c) { graveyard_.push_back(std::move(c)); }

void Scene::markForRemoval(Component& c) { pendingRemoval_.push_back(&c); }

void Scene::endOfFrame() {
  // Contacts of colliders disabled, deactivated or destroyed this frame end before the
  // destroyed objects go.
  if (physics_) physics_->endLeftContacts();
  for (SceneObject* o : pendingDestroy_) {
    engine_->trace().event("destroy").str("obj", o->path());
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* p = o->parent_) {
      auto& list = p->children_;
      auto it = std::find_if(list.begin(), list.end(), [o](auto& c) { return c.get() == o; });
      if (it != list.end()) {
        owned = std::move(*it);
        list.erase(it);
      }
    } else {
      owned = detachRoot(*o);
    }
    if (owned) {
      owned->expireRefs();
      objectGraveyard_.push_back(std::move(owned));
    }
  }
  pendingDestroy_.clear();
  for (Component* c : pendingRemoval_) {
    SceneObject& o = c->object();
    auto& list = o.components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it == list.end()) continue;  // already gone with its object
    c->expireRefs();
    c->onDetach();
    graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
  pendingRemoval_.clear();
  if (graveyard_.empty() && objectGraveyard_.empty() && !listsHaveGaps_) return;
  listsHaveGaps_ = false;
  auto gone = [](SceneScript* s) { return !s || s->removed(); };
  scripts_.erase(std::remove_if(scripts_.begin(), scripts_.end(), gone), scripts_.end());
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), gone),
                      pendingStart_.end());
  animators.erase(std::remove(animators.begin(), animators.end(), nullptr), animators.end());
  trails.erase(std::remove(trails.begin(), trails.end(), nullptr), trails.end());
  graveyard_.clear();
  objectGraveyard_.clear();
}

std::unique_ptr<SceneObject> Scene::detachRoot(SceneObject& o) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &o; });
  if (it == roots_.end()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  roots_.erase(it);
  std::vector<const Component*> leaving;
  auto collect = [&](SceneObject& x) {
    for (const auto& c : x.components()) {
      leaving.push_back(c.get());
      c->onDetach();
    }
  };
  visitFrom(*owned, collect);
  auto isLeaving = [&](SceneScript* s) {
    return std::find(leaving.begin(), leaving.end(), s) != leaving.end();
  };
  // Left as gaps, closed at the end of the frame: a hook that keeps its object across loads
  // runs while these lists are walked by index.
  std::replace_if(scripts_.begin(), scripts_.end(), isLeaving, nullptr);
  std::replace_if(pendingStart_.begin(), pendingStart_.end(), isLeaving, nullptr);
  listsHaveGaps_ = true;
  return owned;
}

void Scene::adoptRoot(std::unique_ptr<SceneObject> o) {
  std::vector<SceneScript*> moved;
  std::vector<Component*> attached;
  auto rehome = [&](auto& self, SceneObject& x) -> void {
    x.scene_ = this;
    x.detached_ = false;
    for (const auto& c : x.components()) {
      attached.push_back(c.get());
      if (auto* s = dynamic_cast<SceneScript*>(c.get())) moved.push_back(s);
    }
    for (const auto& child : x.children()) self(self, *child);
  };
  rehome(rehome, *o);
  roots_.push_back(std::move(o));
  for (Component* c : attached) c->onAttach();
  for (SceneScript* s : moved) {
    if (!s->created_) continue;  // listed when it is created
    s->order_ = nextOrder_++;
    scripts_.push_back(s);
    if (!s->started_) pendingStart_.push_back(s);
  }
}

}  // namespace ts
