#pragma once
// TweenRunner: the tween pool of one scene (Scene::tweens()).
//
// Storage is data-oriented. A running tween is one 64-byte record in a dense array, which
// the frame's tween phase walks front to back; its bookkeeping (generation, completion
// order, where its record is) is a 16-byte slot addressed by the handle's id; its
// completion is one 16-byte entry on the scheduler's timeline. Sequence links and
// completion actions sit in side tables, used only by the tweens that have them. Records, slots and actions are reused, so once the tables
// have grown to the scene's busiest moment, starting, advancing and completing tweens
// allocate nothing.
//
// The runner's objects are plain pointers: the engine tells every runner when an object
// that has tweens is destroyed (forgetObject), so none of them outlives its object.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace ts {

class Engine;
class Component;
class SceneObject;

class TweenRunner : public TimedEvents {
 public:
  explicit TweenRunner(Engine& engine);
  ~TweenRunner() override;
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // Starts tweens on behalf of `origin` (named in error lines; may be null).
  Tweens by(const Component* origin) { return Tweens(*this, origin); }

  // The frame's tween phase: every running tween moves to the clock (absolute scaled
  // seconds, the scheduler's timeline).
  void advance(double clock);
  // Ends every tween quietly (the scene is unloaded).
  void endAll();
  // The object is being destroyed: its tweens, and sequences with members on it, end quietly.
  void forgetObject(SceneObject& object);

  size_t runningCount() const { return hot_.size(); }
  // Bytes of the pool's own tables.
  size_t memoryBytes() const;

  // Used by Tween, TweenSequence and Tweens.
  TweenHandle start(const TweenOrder& order, const Component* origin);
  void setEase(TweenHandle h, Ease e);
  void setAction(TweenHandle h, TweenAction action, const Component* origin);
  TweenHandle beginSequence();
  // Appends a member; it starts now when the sequence has nothing playing. Returns the
  // member's id, or UINT32_MAX when its values are bad.
  uint32_t appendMember(TweenHandle sequence, const TweenOrder& order, const Component* origin);
  void setMemberEase(uint32_t member, Ease e);
  void stop(TweenHandle h);
  bool running(TweenHandle h) const;

  // TimedEvents: completions on the scheduler's timeline.
  bool eventLive(uint32_t id, uint32_t order) const override;
  void fireEvent(uint32_t id) override;
  void reorderEvent(uint32_t id, uint32_t order) override;

 private:
  // 64 bytes: what the tween phase reads and writes each frame.
  struct Hot {
    SceneObject* object;
    double start;  // nominal start, absolute scaled seconds
    float inverseSeconds;
    uint32_t id;
    float seconds;
    TweenKind kind;
    Ease ease;
    uint16_t pad = 0;
    union {
      struct {
        Vec3 from, to;
        float height;
        int32_t hops;
      } v;
      struct {
        Quat from, to;
      } q;
    };
    Hot() : v{} {}
  };
  static constexpr uint32_t kNone = UINT32_MAX;
  enum : uint8_t { kFree, kPlaying, kQueued, kSequence };
  // 16 bytes, by id.
  struct Slot {
    uint32_t generation : 24;  // of the id's current use; handles carry it
    uint32_t state : 3;
    uint32_t ease : 5;
    uint32_t order;  // of its pending completion; kNone when none
    uint32_t dense;  // playing: index in hot_; queued: in pending_; sequence: its playing member
    uint32_t extra;  // index in extras_ (sequences, their members, tweens with an action)
    Slot() : generation(1), state(kFree), ease(0), order(kNone), dense(kNone), extra(kNone) {}
  };
  struct Extra {
    uint32_t sequence = kNone;  // member: its sequence; sequence: its last member
    uint32_t next = kNone;      // member: the member after it; sequence: its first queued member
    uint32_t action = kNone;    // index in actions_
  };
  struct ActionEntry {
    TweenAction action;
    Ref<Component> origin;  // a removed origin's action does not run
    const Component* reportTo = nullptr;
  };

  Extra& extra(uint32_t id);  // made on first use
  uint32_t sequenceOf(uint32_t id) const {
    return slots_[id].extra == kNone ? kNone : extras_[slots_[id].extra].sequence;
  }
  uint32_t allocateSlot();
  void freeSlot(uint32_t id);
  uint32_t allocateAction();
  void freeAction(uint32_t index);
  bool validate(const TweenOrder& order, const Component* origin) const;
  void play(uint32_t id, const TweenOrder& order);
  void removeHot(uint32_t id);
  void endQuietly(uint32_t id);
  void endSequenceQuietly(uint32_t seq);
  void nextMember(uint32_t seq);
  void writeEnd(const Hot& h);
  void trace(const Hot& h, uint32_t id, const char* phase);
  void runAction(uint32_t actionIndex);
  static void release(SceneObject* object);

  Engine& engine_;
  Scheduler& scheduler_;
  uint8_t events_;  // this runner's number on the scheduler
  std::vector<Hot> hot_;
  std::vector<TweenOrder> pending_;  // queued sequence members, by their slot's dense index
  std::vector<uint32_t> freePending_;
  std::vector<Vec3> tracedTo_;  // by id, while tracing: the target as the script gave it
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Extra> extras_;
  std::vector<uint32_t> freeExtras_;
  std::vector<ActionEntry> actions_;
  std::vector<uint32_t> freeActions_;
  bool ending_ = false;
};

}  // namespace ts
