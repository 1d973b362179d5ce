/*
 * Keeps the object tree: ownership, paths, activity, placement and components. Just the local
 * placement is stored; world values are worked out through the parents on each call, so moving a
 * parent needs no update below it. Each child knows its slot in the parent's list, which lets it
 * be taken out without shifting its siblings, and the gaps are closed later. Removed components go
 * to the scene instead of being freed here, since their own code may be running.
 */
#include "engine/scene/SceneObject.h"

#include "engine/runtime/Engine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneScript.h"

namespace ts {

SceneObject::SceneObject(Scene& scene, std::string_view name) : scene_(&scene), name_(name) {}

SceneObject::~SceneObject() {
  if (tweens_) scene_->engine().forgetTweensOf(*this);
  expireRefs();
  // Every component detaches before the first one is freed, so onDetach still finds its siblings
  // and the children in memory.
  for (auto& c : components_) {
    c->expireRefs();
    c->onDetach();
  }
  // In the reverse of the order a load makes them (children, their list, components): the
  // free lists then hand the next load its blocks in address order again, not scrambled.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) it->reset();
  // The swap gives the list's block back here; clear() would keep it until the members are
  // destroyed, after the components.
  ObjectList().swap(children_);
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) it->reset();
}

std::string SceneObject::path() const {
  // Traced on every change of state, so it is built in one allocation.
  size_t length = name_.size();
  for (const SceneObject* o = parent_; o; o = o->parent_) length += o->name_.size() + 1;
  // Filled with separators, then names are written from the end: for "Canvas/Win" the length is
  // 10, "Win" goes to 7, the slash at 6 stays and "Canvas" goes to 0.
  std::string out(length, '/');
  for (const SceneObject* o = this; o; o = o->parent_) {
    length -= o->name_.size();
    out.replace(length, o->name_.size(), o->name_);
    if (length) --length;
  }
  return out;
}

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31)
    throw SceneDataError(path() + ": layer " + std::to_string(layer) + " is not in 0..31");
  layer_ = layer;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  if (on && scene_->built()) shownAt_ = scene_->engine().realTime();
  if (scene_->engine().trace().on())
    scene_->engine().trace().event("active").str("obj", path()).flag("on", on);
  // Under an inactive parent nothing is activated yet; turning that parent on later passes its
  // whole subtree to the scene.
  if (on && scene_->built() && activeInHierarchy()) scene_->onActivated(*this);
}

SceneObject* SceneObject::child(std::string_view name) const {
  // Siblings are often numbered ("Item0", "Item1"): the last letter tells most apart.
  for (const auto& c : children())
    if (c->name_.size() == name.size() && (name.empty() || c->name_.back() == name.back()) && c->name_ == name)
      return c.get();
  return nullptr;
}

SceneObject& SceneObject::childAt(size_t index) const {
  if (index >= children_.size())
    throw SceneDataError(path() + ": no child " + std::to_string(index) + " (it has " +
                         std::to_string(children_.size()) + ")");
  return *children_[index];
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && &parent->scene() != scene_)
    throw SceneDataError(path() + ": cannot move under an object of another scene");
  // Walking up from the new parent and meeting this object means a cycle, in which the objects
  // would own each other.
  for (const SceneObject* p = parent; p; p = p->parent_)
    if (p == this) throw SceneDataError(path() + ": cannot move under itself");
  // Read before the move, because both are computed through the current parent.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const bool wasActive = activeInHierarchy();
  scene_->reparent(*this, parent);
  if (keepWorld) {
    setPosition(worldPosition);
    setRotation(worldRotation);
  }
  if (!wasActive && scene_->built() && activeInHierarchy()) scene_->onActivated(*this);
}

// An empty path gives this object itself; "A/B" looks up "A", then "B" below it, and the first
// missing name ends the search.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* o = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    o = o->child(head);
    if (!o) return nullptr;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(o);
}

Vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  return parent_->position() + parent_->rotation() * (parent_->lossyScale() * localPosition_);
}

Quat SceneObject::rotation() const {
  if (!parent_) return localRotation_;
  return parent_->rotation() * localRotation_;
}

Vec3 SceneObject::lossyScale() const {
  if (!parent_) return localScale_;
  return parent_->lossyScale() * localScale_;
}

// Undoes position() in reverse order: shift, rotation, scale. Under an unrotated parent at x = 10
// with scale 2, world x = 12 becomes local 1. An axis of zero scale gets 0 instead of a division
// by zero.
void SceneObject::setPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  Vec3 s = parent_->lossyScale();
  Vec3 local = glm::inverse(parent_->rotation()) * (world - parent_->position());
  localPosition_ = Vec3(s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0,
                        s.z != 0 ? local.z / s.z : 0);
}

void SceneObject::setRotation(Quat world) {
  localRotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

Component* SceneObject::component(std::string_view className, int index) const {
  int seen = 0;
  for (const auto& c : components_) {
    if (c->className() == className) {
      if (seen == index) return c.get();
      ++seen;
    }
  }
  return nullptr;
}

// With 17 gaps the list closes up at 34 slots or fewer; at 35 it waits. This must come before the
// slot is taken from the size.
SceneObject& SceneObject::addChild(std::string_view name) {
  // Gaps of destroyed children close before they outnumber the children (amortised O(1)).
  if (childHoles_ > 16 && childHoles_ * 2 >= children_.size()) closeChildGaps();
  auto child = std::make_unique<SceneObject>(*scene_, name);
  child->parent_ = this;
  child->detached_ = detached_;
  child->slot_ = children_.size();
  children_.push_back(std::move(child));
  return *children_.back();
}

Component& SceneObject::attach(std::unique_ptr<Component> c, const ClassInfo& info) {
  c->owner_ = this;
  c->info_ = &info;
  components_.push_back(std::move(c));
  // Refers to the component, not to its list entry, so it stays valid if onAttach adds more
  // components and the list grows.
  Component& added = *components_.back();
  if (detached_) return added;
  added.onAttach();
  return added;
}

std::unique_ptr<SceneObject> SceneObject::takeChild(SceneObject& child) {
  // The slot is checked against the pointer, so an object that is not held here yields nullptr and
  // changes nothing.
  if (child.slot_ >= children_.size() || children_[child.slot_].get() != &child) return nullptr;
  ++childHoles_;
  return std::move(children_[child.slot_]);
}

void SceneObject::closeChildGaps() const {
  size_t kept = 0;
  for (auto& c : children_) {
    if (!c) continue;
    // Set before the move empties c. [A, gap, C] becomes [A, C], with C's slot going from 2 to 1.
    c->slot_ = kept;
    children_[kept++] = std::move(c);
  }
  children_.resize(kept);
  childHoles_ = 0;
}

void SceneObject::removeComponentNow(Component& c) {
  for (auto it = components_.begin(); it != components_.end(); ++it) {
    if (it->get() != &c) continue;
    c.markRemoved();
    c.expireRefs();
    c.onDetach();
    // Taken out first so that erase drops an empty pointer and not the component, which onDetach
    // has just seen still in the list.
    std::unique_ptr<Component> owned = std::move(*it);
    components_.erase(it);
    scene_->retire(std::move(owned));
    return;
  }
}

void SceneObject::removeComponentAtEndOfFrame(Component& c) {
  // A second request is ignored, so the scene is not handed the same component twice.
  if (c.removed_) return;
  c.markRemoved();
  scene_->markForRemoval(c);
}

}  // namespace ts
