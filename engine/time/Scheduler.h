#pragma once
// Scheduler: one timeline for every timed step of the run.
//
// Times here are absolute scaled seconds since the run began (they never reset, so a
// sequence of an object kept across loads keeps its due time); the scene clock is this time
// minus the scene's start. Due events run in the frame's timed phase in the order of their
// nominal times, ties in the order they were scheduled. Events scheduled during the pass
// join it when due within this frame; next-frame waits never run in the pass that made them.
//
// Cost: a waiting sequence holds its coroutine frame, a slot and one heap entry, and costs
// nothing in frames where it is not due. Resuming allocates nothing.
#include <cstdint>
#include <vector>

#include "engine/time/TimedSequence.h"

namespace ts {

class Scheduler {
 public:
  // Something that owns sequences and ends them all at once (a scene).
  using Owner = const void*;
  // Logs a step's run-time error; the sequence then ends.
  using ErrorReporter = void (*)(const Component* script, const char* what);

  Scheduler();
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the first step now, at the current nominal time.
  SequenceHandle start(TimedSequence sequence, Owner owner, const Component* script);
  void stop(SequenceHandle handle);
  bool running(SequenceHandle handle) const;

  // The timed phase of a frame: runs every step due at or before `clock`.
  void runDue(double clock);
  // Ends, without running further steps, every sequence of the owner.
  void endOwnedBy(Owner owner);
  void endAll();

  // Nominal time of the step running now; outside the timed phase, the current clock.
  double now() const { return now_; }
  void setClock(double clock);
  size_t waitingCount() const { return live_; }
  // Bytes of the scheduler's own tables (not the coroutine frames).
  size_t memoryBytes() const;

  void setErrorReporter(ErrorReporter reporter) { reporter_ = reporter; }
  void reportError(uint32_t slot, const char* what);

  // For the awaiters.
  void waitSeconds(uint32_t slot, double seconds);
  void waitNextFrame(uint32_t slot);

 private:
  struct Slot {
    TimedSequence::Handle handle;
    Owner owner = nullptr;
    const Component* script = nullptr;
    uint32_t generation = 1;
    bool inUse = false;
    bool running = false;
    bool stopRequested = false;
  };
  struct Entry {
    double at;
    uint64_t order;
    uint32_t slot;
    uint32_t generation;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
  };

  uint32_t allocateSlot();
  void freeSlot(uint32_t slot);
  void resume(uint32_t slot);
  void push(double at, uint32_t slot);

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<Entry> heap_;
  std::vector<Entry> nextFrame_;
  std::vector<Entry> joining_;
  uint64_t order_ = 0;
  double clock_ = 0.0;
  double now_ = 0.0;
  size_t live_ = 0;
  ErrorReporter reporter_ = nullptr;
};

}  // namespace ts
