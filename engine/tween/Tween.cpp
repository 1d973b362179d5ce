/*
 * Holds the easing curves and the thin chaining objects through which scripts order tweens. The
 * state of a running tween lives in the runner; the objects here keep a handle to it, plus the
 * origin that is passed along with each order and completion action. Single tweens are started at
 * once, while a sequence is opened by its first member and then grows. A refused order turns the
 * rest of its chain into calls without effect.
 */
#include "engine/tween/Tween.h"

#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneScript.h"
#include "engine/tween/TweenRunner.h"

namespace ts {

namespace {
constexpr const char* kEaseNames[] = {
    "outQuad", "linear",   "inQuad",  "inOutQuad", "inCubic",  "outCubic",  "inOutCubic",
    "inQuart", "outQuart", "inOutQuart", "inSine", "outSine",  "inOutSine", "inExpo",
    "outExpo", "inOutExpo", "inBack", "outBack",   "inOutBack",
};
// tweenKindName indexes this by the enumerator's value, so the order must follow TweenKind.
constexpr const char* kKindNames[] = {
    "move", "moveLocal", "moveX", "moveY", "moveZ", "rotate",
    "rotateLocal", "rotateTo", "scale", "jump", "lookAt", "interval",
};
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // overshoot of the back eases, about 10 %
}  // namespace

std::span<const char* const> enumNames(Ease) { return kEaseNames; }
const char* tweenKindName(TweenKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

// Maps progress p in 0..1 to the eased share of the way, starting at 0 and ending at 1. OutQuad at
// 0.5 gives 0.75. The back eases leave that range on the way.
float applyEase(Ease ease, float p) {
  switch (ease) {
    case Ease::OutQuad:
      return 1.0f - (1.0f - p) * (1.0f - p);
    case Ease::Linear:
      return p;
    case Ease::InQuad:
      return p * p;
    case Ease::InOutQuad:
      // The two halves meet in the middle: both formulas give 0.5 at p = 0.5.
      return p < 0.5f ? 2.0f * p * p : 1.0f - 2.0f * (1.0f - p) * (1.0f - p);
    case Ease::InCubic:
      return p * p * p;
    case Ease::OutCubic: {
      float r = 1.0f - p;
      return 1.0f - r * r * r;
    }
    case Ease::InOutCubic: {
      if (p < 0.5f) return 4.0f * p * p * p;
      float r = 1.0f - p;
      return 1.0f - 4.0f * r * r * r;
    }
    case Ease::InQuart:
      return p * p * p * p;
    case Ease::OutQuart: {
      float r = 1.0f - p;
      return 1.0f - r * r * r * r;
    }
    case Ease::InOutQuart: {
      if (p < 0.5f) return 8.0f * p * p * p * p;
      float r = 1.0f - p;
      return 1.0f - 8.0f * r * r * r * r;
    }
    case Ease::InSine:
      // The end is returned as an exact 1, because the cosine of a float near pi/2 is not exactly
      // 0 and the tween would stop just off its target.
      return p >= 1.0f ? 1.0f : 1.0f - std::cos(p * kPi / 2.0f);
    case Ease::OutSine:
      return p >= 1.0f ? 1.0f : std::sin(p * kPi / 2.0f);
    case Ease::InOutSine:
      return p >= 1.0f ? 1.0f : 0.5f * (1.0f - std::cos(p * kPi));
    case Ease::InExpo:
      // The bare power gives about 0.001 at p = 0, so the start needs its own case.
      return p <= 0.0f ? 0.0f : p >= 1.0f ? 1.0f : std::exp2(10.0f * p - 10.0f);
    case Ease::OutExpo:
      return p >= 1.0f ? 1.0f : p <= 0.0f ? 0.0f : 1.0f - std::exp2(-10.0f * p);
    case Ease::InOutExpo:
      if (p <= 0.0f) return 0.0f;
      if (p >= 1.0f) return 1.0f;
      return p < 0.5f ? 0.5f * std::exp2(20.0f * p - 10.0f) : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * p);
    case Ease::InBack:
      // Negative until p is about 0.63; at 0.5 it is about -0.088, which pulls back before moving
      // forward.
      return p * p * ((kBack + 1.0f) * p - kBack);
    case Ease::OutBack: {
      float r = p - 1.0f;
      return 1.0f + r * r * ((kBack + 1.0f) * r + kBack);
    }
    case Ease::InOutBack: {
      // Each half is scaled down by two, so the constant is enlarged to keep a visible overshoot.
      constexpr float c = kBack * 1.525f;
      if (p < 0.5f) return 2.0f * p * p * ((c + 1.0f) * 2.0f * p - c);
      float r = 2.0f * p - 2.0f;
      return 0.5f * (r * r * ((c + 1.0f) * r + c) + 2.0f);
    }
  }
  return p;
}

Tween& Tween::ease(Ease e) {
  if (runner_) runner_->setEase(handle_, e);
  return *this;
}

Tween& Tween::onComplete(TweenAction action) {
  if (runner_) runner_->setAction(handle_, std::move(action), origin_);
  return *this;
}

Tween Tweens::add(const TweenOrder& order) {
  TweenHandle h = runner_->start(order, origin_);
  // The empty Tween keeps a chained ease or onComplete harmless.
  if (h.empty()) return Tween();
  Tween t(runner_, h);
  t.origin_ = origin_;
  return t;
}

void Tweens::stop(TweenHandle handle) { runner_->stop(handle); }
bool Tweens::running(TweenHandle handle) const { return runner_->running(handle); }

TweenSequence& TweenSequence::add(const TweenOrder& order) {
  // One refused member fails the sequence for good; later members, eases and actions are ignored.
  if (failed_) return *this;
  if (handle_.empty()) handle_ = runner_->beginSequence();
  last_ = runner_->appendMember(handle_, order, origin_);
  if (last_ == UINT32_MAX) failed_ = true;
  return *this;
}

TweenSequence& TweenSequence::interval(float seconds) {
  // A pause is a member like the others, so an ease chained after it applies to the pause, not to
  // the tween before it.
  TweenOrder s;
  s.kind = TweenKind::Interval;
  s.seconds = seconds;
  return add(s);
}

TweenSequence& TweenSequence::ease(Ease e) {
  if (!failed_ && last_ != UINT32_MAX) runner_->setMemberEase(last_, e);
  return *this;
}

TweenSequence& TweenSequence::onComplete(TweenAction action) {
  // Needs at least one member, since the handle is empty until the first add.
  if (!failed_ && !handle_.empty()) runner_->setAction(handle_, std::move(action), origin_);
  return *this;
}

Tweens SceneScript::tweens() { return scene().tweens().by(this); }

}  // namespace ts
