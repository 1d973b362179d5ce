#pragma once
// Tweens: timed interpolations of an object's placement on the scaled clock.
//
//   // in a script step (a TimedSequence) or a hook:
//   tweens().moveX(object(), target->position().x, 2.0f);
//   tweens().rotate(door, {0, -90, 0}, 0.5f).onComplete([this] { chain2(); });
//   Vec3 s = object().localScale();
//   tweens().sequence().scale(object(), s * 1.2f, 0.2f).scale(object(), s, 0.2f);
//   TweenHandle h = tweens().move(car, spot->position(), 2.0f).ease(Ease::Linear).handle();
//   tweens().stop(h);
//
// Time. A tween starts at the nominal time of the step that starts it (the current clock
// when started from a hook). Started at T with a duration of d seconds, its progress is
// clamp((clock - T) / d, 0, 1), and it completes at nominal time T + d on the one timeline
// of the frame's timed phase, interleaved with sequence resumes by nominal time (ties in the
// order they were scheduled): it writes its exact end value, then runs its completion
// action, whose tweens and sequences start at T + d. Between completions, the frame's tween
// phase moves every running tween to the clock. A duration of 0 shows the end value at once
// and completes in the next frame, like a wait of 0 s.
//
// Values. Start values are read when the tween starts; targets are plain values, so a move
// "to the target's position" goes where the target is at that moment. Rotations go by the
// shortest way. The default ease is out-quad: ease(p) = 1 - (1 - p)^2.
//
// Lifetime. Tweens live in the pool of the scene of the script that starts them and end
// with it. A tween whose object is destroyed ends quietly (no end value, no completion
// action); so does the completion action of a script that has been removed. A tween that
// is not stored is never stopped. `Tweens`, `Tween` and `TweenSequence` are for the statement
// that starts the tween; keep a TweenHandle, not them, across frames.
//
// Bad values (no object, a negative or non-finite duration, negative hops, a non-finite
// target) are logged as an error naming the starting script and the offending field; that
// tween is not started and the calls on it do nothing.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace ts {

class SceneObject;
class Component;
class TweenRunner;

// The usual family; names as scene data writes them (an `Ease` field reads "outQuad" etc.).
enum class Ease : uint8_t {
  OutQuad,
  Linear,
  InQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
};
std::span<const char* const> enumNames(Ease);
// Eased progress for p in [0, 1]; every ease maps 0 to 0 and 1 to 1.
float applyEase(Ease ease, float p);

// What a tween writes. Names as the trace writes them in `kind`.
enum class TweenKind : uint8_t {
  Move,         // "move": world position
  MoveLocal,    // "moveLocal": local position
  MoveX,        // "moveX" / "moveY" / "moveZ": one world axis, the others untouched
  MoveY,
  MoveZ,
  Rotate,       // "rotate": world rotation to Euler angles (degrees), shortest way
  RotateLocal,  // "rotateLocal": the same for the local rotation
  RotateTo,     // "rotateTo": world rotation to a quaternion, shortest way
  Scale,        // "scale": local scale
  Jump,         // "jump": world position along the eased line plus hops
  LookAt,       // "lookAt": world rotation turning to face a point, world up as up
  Interval,     // "interval": a pause inside a tween sequence
};
const char* tweenKindName(TweenKind kind);

// Names a started tween or tween sequence. Stopping through a handle whose tween has ended
// does nothing; an empty handle names nothing.
struct TweenHandle {
  uint32_t id = UINT32_MAX;
  uint32_t generation = 0;
  bool empty() const { return id == UINT32_MAX; }
};

// A completion action: any callable of up to 24 bytes of captures (a `this`, a few Refs'
// worth of pointers). It is stored inside the pool, so setting one allocates nothing.
class TweenAction {
 public:
  static constexpr size_t kCapacity = 24;

  TweenAction() = default;
  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TweenAction>>>
  TweenAction(F&& f) {  // NOLINT: implicit, so a lambda can be passed as it stands
    using Fn = std::decay_t<F>;
    static_assert(sizeof(Fn) <= kCapacity, "a completion action captures at most 24 bytes");
    static_assert(alignof(Fn) <= alignof(void*), "a completion action is at most pointer-aligned");
    static_assert(std::is_nothrow_move_constructible_v<Fn>, "a completion action moves without throwing");
    new (storage_) Fn(std::forward<F>(f));
    ops_ = &kOps<Fn>;
  }
  TweenAction(TweenAction&& other) noexcept { moveFrom(other); }
  TweenAction& operator=(TweenAction&& other) noexcept {
    if (this != &other) {
      reset();
      moveFrom(other);
    }
    return *this;
  }
  TweenAction(const TweenAction&) = delete;
  TweenAction& operator=(const TweenAction&) = delete;
  ~TweenAction() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  void operator()() { ops_->call(storage_); }
  void reset() {
    if (ops_) ops_->destroy(storage_);
    ops_ = nullptr;
  }

 private:
  struct Ops {
    void (*call)(void*);
    void (*move)(void* to, void* from);
    void (*destroy)(void*);
  };
  template <class Fn>
  static constexpr Ops kOps{
      [](void* p) { (*static_cast<Fn*>(p))(); },
      [](void* to, void* from) { new (to) Fn(std::move(*static_cast<Fn*>(from))); },
      [](void* p) { static_cast<Fn*>(p)->~Fn(); },
  };
  void moveFrom(TweenAction& other) {
    ops_ = other.ops_;
    if (ops_) {
      ops_->move(storage_, other.storage_);
      other.reset();
    }
  }
  alignas(void*) unsigned char storage_[kCapacity];
  const Ops* ops_ = nullptr;
};

// The object a tween acts on: an object, a pointer to one, or a Ref (whose field name is
// used in the error line when it is unset or dead).
struct TweenTarget {
  SceneObject* object = nullptr;
  const char* label = nullptr;  // the field it came from, for error lines

  TweenTarget(SceneObject& o) : object(&o) {}  // NOLINT: implicit by design
  TweenTarget(SceneObject* o) : object(o) {}  // NOLINT
  template <class T>
  TweenTarget(const Ref<T>& r);  // NOLINT; T is SceneObject or a Component
};

// Everything one tween needs; built by the start functions below.
struct TweenOrder {
  TweenKind kind = TweenKind::Move;
  TweenTarget target{nullptr};
  Vec3 to{0.0f};       // position, Euler degrees, scale, look-at point; x holds an axis value
  Quat toRotation{1.0f, 0.0f, 0.0f, 0.0f};  // RotateTo
  float seconds = 0.0f;
  float height = 0.0f;  // Jump: height of each hop, world units
  int32_t hops = 0;     // Jump: number of hops
};

// A started tween, for setting its ease and completion action in the same statement.
// Both must be set before the frame's tween phase, as in the line that starts it.
class Tween {
 public:
  Tween() = default;
  Tween& ease(Ease e);
  Tween& onComplete(TweenAction action);
  TweenHandle handle() const { return handle_; }
  // False when the tween was not started (bad values).
  explicit operator bool() const { return !handle_.empty(); }

 private:
  friend class TweenRunner;
  friend class Tweens;
  Tween(TweenRunner* runner, TweenHandle h) : runner_(runner), handle_(h) {}
  TweenRunner* runner_ = nullptr;
  const Component* origin_ = nullptr;
  TweenHandle handle_;
};

// The start functions, shared by Tweens (each call starts a tween now) and TweenSequence
// (each call appends a member). Durations are scaled seconds.
template <class Self>
class TweenStarts {
 public:
  // World position.
  decltype(auto) move(TweenTarget o, Vec3 to, float seconds) {
    return self().add(order(TweenKind::Move, o, to, seconds));
  }
  decltype(auto) moveLocal(TweenTarget o, Vec3 to, float seconds) {
    return self().add(order(TweenKind::MoveLocal, o, to, seconds));
  }
  // One world axis; the other two stay as they are while it runs.
  decltype(auto) moveX(TweenTarget o, float x, float seconds) {
    return self().add(order(TweenKind::MoveX, o, Vec3(x, 0, 0), seconds));
  }
  decltype(auto) moveY(TweenTarget o, float y, float seconds) {
    return self().add(order(TweenKind::MoveY, o, Vec3(y, 0, 0), seconds));
  }
  decltype(auto) moveZ(TweenTarget o, float z, float seconds) {
    return self().add(order(TweenKind::MoveZ, o, Vec3(z, 0, 0), seconds));
  }
  // World rotation to Euler angles in degrees (q = qy * qx * qz), by the shortest way.
  decltype(auto) rotate(TweenTarget o, Vec3 eulerDegrees, float seconds) {
    return self().add(order(TweenKind::Rotate, o, eulerDegrees, seconds));
  }
  decltype(auto) rotateLocal(TweenTarget o, Vec3 eulerDegrees, float seconds) {
    return self().add(order(TweenKind::RotateLocal, o, eulerDegrees, seconds));
  }
  // World rotation to a given rotation, by the shortest way.
  decltype(auto) rotateTo(TweenTarget o, Quat to, float seconds) {
    TweenOrder s = order(TweenKind::RotateTo, o, Vec3(0.0f), seconds);
    s.toRotation = to;
    return self().add(s);
  }
  // Local scale.
  decltype(auto) scale(TweenTarget o, Vec3 to, float seconds) {
    return self().add(order(TweenKind::Scale, o, to, seconds));
  }
  // World position along the eased straight line to `to`, plus `hops` hops of `height`
  // world units: at progress p, y += height * 4q(1 - q), q the progress within the hop.
  decltype(auto) jump(TweenTarget o, Vec3 to, float height, int32_t hops, float seconds) {
    TweenOrder s = order(TweenKind::Jump, o, to, seconds);
    s.height = height;
    s.hops = hops;
    return self().add(s);
  }
  // World rotation turning to face `point` (as seen from where the object is when the
  // tween starts), with world up as up; no axis held fixed.
  decltype(auto) lookAt(TweenTarget o, Vec3 point, float seconds) {
    return self().add(order(TweenKind::LookAt, o, point, seconds));
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  static TweenOrder order(TweenKind k, TweenTarget o, Vec3 to, float seconds) {
    TweenOrder s;
    s.kind = k;
    s.target = o;
    s.to = to;
    s.seconds = seconds;
    return s;
  }
};

class Tweens;

// A tween sequence: its members play one after another, each starting at the nominal end of
// the one before (start values read then). The first member starts when it is appended.
// Building reads like the timeline:
//   tweens().sequence().scale(o, big, 0.2f).scale(o, s, 0.2f).onComplete([this] { ... });
class TweenSequence : public TweenStarts<TweenSequence> {
 public:
  // A pause of `seconds` between members.
  TweenSequence& interval(float seconds);
  // The ease of the member appended last.
  TweenSequence& ease(Ease e);
  // Runs after the last member completes.
  TweenSequence& onComplete(TweenAction action);
  // Stops the whole sequence (the member playing and those after it).
  TweenHandle handle() const { return handle_; }

  TweenSequence& add(const TweenOrder& order);

 private:
  friend class Tweens;
  TweenSequence(TweenRunner* runner, const Component* origin) : runner_(runner), origin_(origin) {}
  TweenRunner* runner_;
  const Component* origin_;
  TweenHandle handle_;
  uint32_t last_ = UINT32_MAX;  // the member appended last
  bool failed_ = false;         // a member had bad values: the rest is not appended
};

// What scripts start tweens through: SceneScript::tweens(), or scene.tweens().by(component)
// for engine components. `origin` names the starter in error lines and ends its
// completion actions when it is removed.
class Tweens : public TweenStarts<Tweens> {
 public:
  Tweens(TweenRunner& runner, const Component* origin) : runner_(&runner), origin_(origin) {}
  TweenSequence sequence() { return TweenSequence(runner_, origin_); }
  // Ends a stored tween or sequence now, without its end value or completion action.
  void stop(TweenHandle handle);
  bool running(TweenHandle handle) const;

  Tween add(const TweenOrder& order);

 private:
  TweenRunner* runner_;
  const Component* origin_;
};

template <class T>
TweenTarget::TweenTarget(const Ref<T>& r) : label(r.label()) {
  T* t = r.tryGet();
  if constexpr (std::is_base_of_v<SceneObject, T>) {
    object = t;
  } else {
    object = t ? &t->object() : nullptr;
  }
}

}  // namespace ts
