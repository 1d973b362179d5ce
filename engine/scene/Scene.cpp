#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/animation/AnimationController.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/Trail.h"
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
  // Prototypes next: their components still belong to this scene while they go.
  for (auto& [name, t] : templates) t->prototype.reset();
  // Children before parents is not needed: every object expires its own Refs.
  scripts_.clear();
  pendingStart_.clear();
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) it->reset();  // see ~SceneObject
  roots_.clear();
  graveyard_.clear();
  objectGraveyard_.clear();
}

PhysicsWorld& Scene::physics() {
  if (!physics_) physics_ = std::make_unique<PhysicsWorld>(*this);
  return *physics_;
}

SceneObject& Scene::addRoot(std::string_view name) {
  closeRootGapsWhenSparse();
  roots_.push_back(std::make_unique<SceneObject>(*this, name));
  roots_.back()->slot_ = roots_.size() - 1;
  return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  for (const auto& r : roots()) {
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
  scripts_.push(&s);
  pendingStart_.push(&s);
}

void Scene::finishBuild() {
  built_ = true;
  // A creation hook may move a root away (kept across loads): walk a snapshot.
  std::vector<SceneObject*> roots;
  for (const auto& r : this->roots()) roots.push_back(r.get());
  for (SceneObject* r : roots)
    if (r->activeSelf()) runCreation(*r);
}

void Scene::onActivated(SceneObject& subtree) { runCreation(subtree); }

void Scene::runCreation(SceneObject& root) {
  // Collect first: a creation hook may activate, add or remove objects. The list is a stack
  // shared with the creation passes such a hook starts, which push above this one's part.
  const size_t from = creating_.size();
  auto collect = [&](auto& self, SceneObject& o) -> void {
    if (!o.activeSelf()) return;
    for (const auto& c : o.components()) {
      if (c->removed()) continue;
      if (c->enabled()) c->onActivated();
      if (auto* s = dynamic_cast<SceneScript*>(c.get()); s && !s->created_) creating_.push_back(s);
    }
    for (const auto& child : o.children()) self(self, *child);
  };
  collect(collect, root);
  const size_t to = creating_.size();
  for (size_t i = from; i < to; ++i) {
    SceneScript* s = creating_[i];
    if (s->created_ || s->removed() || !s->object().activeInHierarchy()) continue;
    s->created_ = true;
    s->scene().registerCreated(*s);  // its scene, should an earlier hook have moved it
    engine_->callHook(*s, [s] { s->onCreate(); });
  }
  creating_.resize(from);
}

void Scene::runSceneStarts() {
  // By index: a scene-start hook may activate objects whose scripts then join this pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    SceneScript* s = pendingStart_[i];
    if (!s) continue;
    if (s->started_ || s->removed()) {
      pendingStart_.remove(s);
      continue;
    }
    if (!s->enabled() || !s->object().activeInHierarchy()) continue;
    s->started_ = true;
    pendingStart_.remove(s);
    engine_->callHook(*s, [s] { s->onSceneStart(); });
  }
  pendingStart_.compactWhenSparse();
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
  if (engine_->trace().on()) engine_->trace().event("spawn").str("obj", o.path()).str("template", t.name());
  if (o.activeInHierarchy()) runCreation(o);
  return o;
}

void Scene::destroy(SceneObject& o) {
  if (o.destroyPending_) return;
  o.destroyPending_ = true;
  auto stopHooks = [](SceneObject& x) {
    for (const auto& c : x.components()) c->markRemoved();
  };
  visitFrom(o, stopHooks);
  pendingDestroy_.push_back(&o);
}

void Scene::forget(Component& c) {
  if (auto* s = dynamic_cast<SceneScript*>(&c)) {
    scripts_.remove(s);
    pendingStart_.remove(s);
  }
}

void Scene::retire(std::unique_ptr<Component> c) {
  forget(*c);
  graveyard_.push_back(std::move(c));
}

void Scene::markForRemoval(Component& c) { pendingRemoval_.push_back(&c); }

void Scene::freeDestroyed() {
  // The oldest copies are long out of the caches: the memory of the objects a few places
  // ahead is fetched while the one at hand is freed, in three steps (the object, its list of
  // components, the components), so that their misses overlap instead of queueing.
  auto& dead = objectGraveyard_;
  const size_t n = dead.size();
  auto prefetch = [](const void* p) { __builtin_prefetch(p); };
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) prefetch(dead[i + 8].get());
    if (i + 4 < n) prefetch(dead[i + 4]->components_.data());
    if (i + 2 < n)
      for (const auto& c : dead[i + 2]->components_) prefetch(c.get());
    dead[i].reset();
  }
  dead.clear();
}

void Scene::closeRootGapsWhenSparse() {
  if (rootHoles_ > 16 && rootHoles_ * 2 >= roots_.size()) closeRootGaps();
}

void Scene::closeRootGaps() const {
  size_t kept = 0;
  for (auto& r : roots_) {
    if (!r) continue;
    r->slot_ = kept;
    roots_[kept++] = std::move(r);
  }
  roots_.resize(kept);
  rootHoles_ = 0;
}

void Scene::endOfFrame() {
  // Contacts of colliders disabled, deactivated or destroyed this frame end before the
  // destroyed objects go.
  if (physics_) physics_->endLeftContacts();
  // Every step here costs the same however many objects the scene holds: a destroyed object
  // leaves a gap in its parent's children (or the roots) and in the lists of hooks, which
  // close in one pass later, when they are looked at or once they are most of a list.
  for (SceneObject* o : pendingDestroy_) {
    if (engine_->trace().on()) engine_->trace().event("destroy").str("obj", o->path());
    std::unique_ptr<SceneObject> owned;
    if (SceneObject* p = o->parent_) {
      owned = p->takeChild(*o);
    } else if (o->slot_ < roots_.size() && roots_[o->slot_].get() == o) {
      owned = std::move(roots_[o->slot_]);
      ++rootHoles_;
    }
    if (!owned) continue;  // gone with a parent destroyed before it, or moved away
    auto leave = [this](SceneObject& x) {
      for (const auto& c : x.components()) forget(*c);
    };
    visitFrom(*owned, leave);
    owned->expireRefs();
    objectGraveyard_.push_back(std::move(owned));
  }
  pendingDestroy_.clear();
  for (Component* c : pendingRemoval_) {
    SceneObject& o = c->object();
    auto& list = o.components_;
    auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
    if (it == list.end()) continue;  // already gone with its object
    c->expireRefs();
    c->onDetach();
    forget(*c);
    graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
  pendingRemoval_.clear();
  if (graveyard_.empty() && objectGraveyard_.empty()) return;
  graveyard_.clear();
  freeDestroyed();
  scripts_.compactWhenSparse();
  animators.compactWhenSparse();
  trails.compactWhenSparse();
  cameras.compactWhenSparse();
}

std::unique_ptr<SceneObject> Scene::detachRoot(SceneObject& o) {
  if (o.parent_ || o.slot_ >= roots_.size() || roots_[o.slot_].get() != &o) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(roots_[o.slot_]);
  ++rootHoles_;
  // Its scripts leave gaps in the lists of hooks (a hook that keeps its object across loads
  // runs while they are walked by index).
  auto leave = [&](SceneObject& x) {
    for (const auto& c : x.components()) {
      c->onDetach();
      forget(*c);
    }
  };
  visitFrom(*owned, leave);
  return owned;
}

void Scene::reparent(SceneObject& o, SceneObject* parent) {
  // Taking it out leaves a gap in its old list, as destroying does; gaps close later.
  std::unique_ptr<SceneObject> owned;
  if (o.parent_) {
    owned = o.parent_->takeChild(o);
  } else if (o.slot_ < roots_.size() && roots_[o.slot_].get() == &o) {
    owned = std::move(roots_[o.slot_]);
    ++rootHoles_;
  }
  if (!owned) return;
  o.parent_ = parent;
  if (parent) {
    if (parent->childHoles_ > 16 && parent->childHoles_ * 2 >= parent->children_.size()) parent->closeChildGaps();
    o.slot_ = parent->children_.size();
    parent->children_.push_back(std::move(owned));
  } else {
    closeRootGapsWhenSparse();
    o.slot_ = roots_.size();
    roots_.push_back(std::move(owned));
  }
}

void Scene::adoptRoot(std::unique_ptr<SceneObject> o) {
  // Every object is this scene's before any component hears of it.
  auto rehome = [&](auto& self, SceneObject& x) -> void {
    x.scene_ = this;
    x.detached_ = false;
    for (const auto& child : x.children()) self(self, *child);
  };
  rehome(rehome, *o);
  closeRootGapsWhenSparse();
  o->slot_ = roots_.size();
  SceneObject& adopted = *o;
  roots_.push_back(std::move(o));
  auto attach = [](SceneObject& x) {
    for (const auto& c : x.components()) c->onAttach();
  };
  visitFrom(adopted, attach);
  auto list = [this](SceneObject& x) {
    for (const auto& c : x.components()) {
      auto* s = dynamic_cast<SceneScript*>(c.get());
      if (!s || !s->created_) continue;  // listed when it is created
      s->order_ = nextOrder_++;
      scripts_.push(s);
      if (!s->started_) pendingStart_.push(s);
    }
  };
  visitFrom(adopted, list);
}

}  // namespace ts
