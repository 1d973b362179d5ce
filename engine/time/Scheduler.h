#pragma once
// Scheduler: one timeline for every timed step of the run.
//
// Times here are absolute scaled seconds since the run began (they never reset, so a
// sequence of an object kept across loads keeps its due time); the scene clock is this time
// minus the scene's start. Due events run in the frame's timed phase in the order of their
// nominal times, ties in the order they were scheduled. Events scheduled during the pass
// join it when due within this frame; a next-frame wait runs in the frame after the one
// that made it, whichever phase made it.
//
// Cost: a waiting sequence holds its coroutine frame, a 32-byte slot and one 16-byte entry,
// and costs nothing in frames where it is not due. Resuming allocates nothing. Ending the
// sequences of a script or an owner costs what they started.
//
// Timed entries: waits of one length made one after another come due in the order they
// were made, so each length has a first-in first-out run, and the pass merges the runs'
// heads (and a small heap for the few entries that would land before the last of their
// run, or whose length found no run) by nominal time, then order.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/time/TimedSequence.h"

namespace ts {

// Timed events other than sequence steps (a scene's tween completions) on the same
// timeline, so that both interleave by nominal time.
class TimedEvents {
 public:
  virtual ~TimedEvents() = default;
  // The event scheduled with this order is still wanted (not stopped, id not reused).
  virtual bool eventLive(uint32_t id, uint32_t order) const = 0;
  // Runs at the event's nominal time (Scheduler::now()).
  virtual void fireEvent(uint32_t id) = 0;
  // Orders are renumbered now and then; the pending event of `id` now has this order.
  virtual void reorderEvent(uint32_t id, uint32_t order) = 0;
};

class Scheduler {
 public:
  // Something that owns sequences and ends them all at once (a scene).
  using Owner = const void*;
  // Logs a step's run-time error; the sequence then ends.
  using ErrorReporter = void (*)(const Component* script, const char* what);

  // `orderLimit`: orders are renumbered from 0 when they reach it (tests set it low).
  explicit Scheduler(uint32_t orderLimit = UINT32_MAX - 1);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Runs the first step now, at the current nominal time.
  SequenceHandle start(TimedSequence sequence, Owner owner, const Component* script);
  void stop(SequenceHandle handle);
  bool running(SequenceHandle handle) const;

  // At the start of each frame: the next-frame waits made so far become due in this frame.
  void beginFrame();
  // The timed phase of a frame: runs every step due at or before `clock`.
  void runDue(double clock);
  // Ends, without running further steps, every sequence of the owner.
  void endOwnedBy(Owner owner);
  // Ends every sequence that `script` started.
  void endStartedBy(const Component* script);
  // The sequences `script` started end with `owner` from now on.
  void moveTo(const Component* script, Owner owner);
  void endAll();

  // Nominal time of the step running now; outside the timed phase, the current clock.
  double now() const { return now_; }
  void setClock(double clock);
  size_t waitingCount() const { return live_; }
  // Bytes of the scheduler's own tables (not the coroutine frames).
  size_t memoryBytes() const;

  void setErrorReporter(ErrorReporter reporter) { reporter_ = reporter; }
  void reportError(uint32_t slot, const char* what);

  // An entry's slot with the top bit set is an event of another source: its number in the
  // next 7 bits, its id in the low 24.
  static constexpr uint32_t kEventIdMask = (1u << 24) - 1;

  // Other timed events. A source gets a number (at most 127 at a time); removing it
  // drops its pending events.
  uint8_t addEvents(TimedEvents* events);
  void removeEvents(uint8_t number);
  // Schedules event `id` (below 2^24) of a source `seconds` (> 0) after the current nominal
  // time; returns its order.
  uint32_t scheduleEvent(uint8_t number, uint32_t id, double seconds);
  // The same, due in the next frame's pass at that frame's clock.
  uint32_t scheduleEventNextFrame(uint8_t number, uint32_t id);

  // For the awaiters.
  void waitSeconds(uint32_t slot, double seconds);
  void waitNextFrame(uint32_t slot);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // 32 bytes. A slot is in use while it holds a coroutine.
  struct Slot {
    TimedSequence::Handle handle;
    uint32_t generation = 1;  // of the start; handles carry it
    uint32_t waitOrder = 0;   // the order of its one pending entry; kNotWaiting when none
    uint32_t starter = kNone;  // who started it, while in use
    uint32_t newer = kNone, older = kNone;  // its neighbours in the starter's list
  };
  // Who started sequences (a script, or none) and the owner they end with: one for each
  // pair with sequences not yet ended, listing them through their slots, newest first, so
  // that ending or moving what a script started costs what it started, not every slot.
  // A starter stays while its list is empty (a script that starts one sequence at a time
  // keeps its own) and goes when its script or its owner ends.
  struct Starter {
    const Component* script = nullptr;
    Owner owner = nullptr;
    uint32_t newest = kNone;
    bool inUse = false;
    bool ended = false;  // its script or owner has ended: it goes once its list is empty
  };
  // 16 bytes. Ties of `at` go by `order`, the count of waits scheduled before it. An entry
  // whose order is no longer its slot's waitOrder is stale (stopped, or the slot reused).
  struct Entry {
    double at;
    uint32_t slot;
    uint32_t order;
  };
  struct Later {
    bool operator()(const Entry& a, const Entry& b) const {
      return a.at != b.at ? a.at > b.at : a.order > b.order;
    }
  };
  static constexpr uint32_t kNotWaiting = UINT32_MAX;
  static constexpr uint32_t kPageBits = 10;  // slots are kept in pages of 1024

  Slot& slot(uint32_t s) { return pages_[s >> kPageBits][s & ((1u << kPageBits) - 1)]; }
  const Slot& slot(uint32_t s) const { return pages_[s >> kPageBits][s & ((1u << kPageBits) - 1)]; }
  static constexpr uint32_t kEventBit = 1u << 31;
  static constexpr uint32_t kEventIdBits = 24;
  static constexpr size_t kMaxEventSources = 127;
  static bool isEvent(uint32_t s) { return (s & kEventBit) != 0; }
  TimedEvents* eventSource(uint32_t s) const { return events_[(s & ~kEventBit) >> kEventIdBits]; }
  bool live(const Entry& e) const {
    if (e.order == kNotWaiting) return false;
    if (isEvent(e.slot)) {
      TimedEvents* ev = eventSource(e.slot);
      return ev && ev->eventLive(e.slot & kEventIdMask, e.order);
    }
    return slot(e.slot).handle && slot(e.slot).waitOrder == e.order;
  }
  uint32_t allocateSlot();
  void freeSlot(uint32_t slot);
  void resume(uint32_t slot);
  // Runs a due timed entry unless it is stale.
  inline void runEntry(const Entry& e);
  // Takes entries from run `r`, the earliest source, for as long as it stays the earliest.
  void drainRun(int r, double clock, double dueBy);
  bool joiningBefore(const Entry& e, double clock);
  Entry entryFor(double at, uint32_t slot);
  void renumber();
  void dropStale();
  void end(uint32_t slot);
  void dropStaleWhenMostly();
  const Component* scriptOf(uint32_t s) const { return starters_[slot(s).starter].script; }
  uint32_t starterFor(const Component* script, Owner owner);
  void link(uint32_t s, uint32_t starter);
  void unlink(uint32_t s);
  void freeStarter(uint32_t n);
  size_t homeOf(const Component* script) const;
  void indexStarter(uint32_t n);
  // Lists starter `n` and its slots for ending, and marks it ended.
  void listEnding(uint32_t n);
  // Ends what was listed since the lists were at these sizes (the oldest slot first), then
  // frees the starters left empty.
  void endListed(size_t fromSlot, size_t fromStarter);
  template <class F>
  void forEachStarterOf(const Component* script, F&& f);

  std::vector<std::unique_ptr<Slot[]>> pages_;
  uint32_t slotCount_ = 0;  // slots ever made; free ones are listed in freeSlots_
  std::vector<uint32_t> freeSlots_;
  std::vector<Starter> starters_;
  std::vector<uint32_t> freeStarters_;
  // Starters by script: open addressing with linear probing, at most half full; kNone is
  // an empty place. A script with sequences of two owners has two.
  std::vector<uint32_t> byScript_;
  size_t indexed_ = 0;
  // What is being ended: stacks, as ending one sequence may end others.
  struct Ending {
    uint32_t slot, generation;
  };
  std::vector<Ending> ending_;
  std::vector<uint32_t> endingStarters_;
  // Waits of one length, due in order: a ring of entries, its size a power of two.
  struct Run {
    double seconds = 0.0;
    double lastAt = 0.0;  // of the entry pushed last, while not empty
    std::vector<Entry> ring;
    size_t mask = 0;  // ring size - 1
    size_t head = 0, count = 0;
    bool empty() const { return count == 0; }
    Entry& at(size_t i) { return ring[(head + i) & mask]; }
    const Entry& at(size_t i) const { return ring[(head + i) & mask]; }
    const Entry& front() const { return ring[head]; }
    void push(const Entry& e) {
      if (count == ring.size()) grow();
      ring[(head + count) & mask] = e;
      ++count;
      lastAt = e.at;
    }
    void grow();
    Entry pop() {
      Entry e = ring[head];
      head = (head + 1) & mask;
      --count;
      return e;
    }
    void clear() { head = count = 0; }
  };
  static constexpr size_t kMaxRuns = 32;
  inline void pushTimed(const Entry& e, double seconds);
  void pushTimedSlow(const Entry& e, double seconds);
  void waitSecondsSlow(uint32_t slot, double seconds);
  // Sources of timed entries: the runs by index, and the heap as kHeap. Those that hold
  // entries form a small binary heap by their earliest entry, so the pass takes from its
  // top and a step that waits the same length again costs no search.
  static constexpr int kHeap = static_cast<int>(kMaxRuns), kNoTimed = -1;
  int earliestTimed() const { return sourceCount_ ? sources_[0] : kNoTimed; }
  const Entry& timedAt(int source) const { return source == kHeap ? heap_.front() : runs_[source].front(); }
  bool sourceBefore(int a, int b) const { return Later{}(timedAt(b), timedAt(a)); }
  void sourceUp(int pos);
  void sourceDown(int pos);
  void addSource(int source);
  void rebuildSources();
  Entry popTimed(int source);
  size_t timedCount() const;
  template <class F>
  void forEachTimed(F&& f);

  std::vector<Run> runs_;
  int8_t sources_[kMaxRuns + 1] = {};
  int8_t sourcePos_[kMaxRuns + 1] = {};  // where each source is in sources_, -1 when out
  int sourceCount_ = 0;
  int draining_ = kNoTimed;  // the run being drained, out of sources_ meanwhile
  size_t lastRun_ = 0;  // where the last timed wait went: loops mostly wait the same again
  std::vector<Entry> heap_;
  std::vector<Entry> nextFrame_;
  std::vector<Entry> joining_;  // next-frame waits joining the pass that runs now
  size_t joiningNext_ = 0;
  uint32_t order_ = 0;
  uint32_t orderLimit_;
  // Steps running now, innermost first (a step may start a sequence, whose first step runs
  // inside it), each on the stack of its resume; a running step that is stopped is freed
  // when it returns.
  struct Running {
    uint32_t slot;
    bool stopped;
    Running* outer;
  };
  Running* running_ = nullptr;
  Running* findRunning(uint32_t slot);
  double clock_ = 0.0;
  double now_ = 0.0;
  size_t live_ = 0;
  ErrorReporter reporter_ = nullptr;
  std::vector<TimedEvents*> events_;  // by number; null once removed
  size_t eventEntries_ = 0;           // entries of events pending, live or not
};

}  // namespace ts
