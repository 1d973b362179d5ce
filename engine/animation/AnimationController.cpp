#include "engine/animation/AnimationController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace ts {

void AnimationController::play(std::string_view state) {
  if (!states.empty() && std::find(states.begin(), states.end(), state) == states.end())
    Log::warning("AnimationController on " + object().path() + ": no state '" +
                 std::string(state) + "'");
  if (engine().trace().on())
    engine().trace().event("play").str("obj", object().path()).str("name", state);
  requested_ = std::string(state);
  hasRequest_ = true;
}

void AnimationController::setBool(std::string_view name, bool value) {
  auto it = bools_.find(name);
  if (it != bools_.end() && it->second == value) return;
  if (it == bools_.end() && !value) {
    bools_.emplace(std::string(name), false);
    return;  // parameters start false; no change to report
  }
  bools_[std::string(name)] = value;
  if (engine().trace().on())
    engine().trace().event("bool").str("obj", object().path()).str("name", name).flag("on", value);
}

bool AnimationController::getBool(std::string_view name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void AnimationController::setTrigger(std::string_view name) {
  triggers_.emplace(name);
  if (engine().trace().on())
    engine().trace().event("trigger").str("obj", object().path()).str("name", name);
}

void AnimationController::resetTrigger(std::string_view name) {
  auto it = triggers_.find(name);
  if (it != triggers_.end()) triggers_.erase(it);
}

bool AnimationController::triggerSet(std::string_view name) const {
  return triggers_.find(name) != triggers_.end();
}

void AnimationController::update() {
  if (!object().activeInHierarchy() || !enabled()) return;
  if (!entered_) {
    entered_ = true;
    if (!entry.empty() && !hasRequest_) {
      requested_ = entry;
      hasRequest_ = true;
    }
  }
  if (!hasRequest_) return;
  hasRequest_ = false;
  current_ = std::move(requested_);
  requested_.clear();
  if (engine().trace().on())
    engine().trace().event("state").str("obj", object().path()).str("name", current_);
}

void AnimationController::onAttach() { scene().animators.push_back(this); }

void AnimationController::onDetach() {
  auto& list = scene().animators;
  std::replace(list.begin(), list.end(), this, static_cast<AnimationController*>(nullptr));
}

void AnimationController::describe(ClassBinder<AnimationController>& d) {
  d.field("states", &AnimationController::states).optional()
      .field("entry", &AnimationController::entry).optional();
}
TAPSTORY_CLASS(AnimationController)

}  // namespace ts
