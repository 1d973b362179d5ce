#include "engine/time/Scheduler.h"

#include <algorithm>

namespace ts {

namespace {
// Accumulated frame times are not exact, and waits often come from float fields of scene
// data (0.07f is 0.07 + 3e-10): a step due within a microsecond of the clock is due.
constexpr double kDueEpsilon = 1e-6;
}  // namespace

Scheduler::Scheduler() {
  heap_.reserve(1024);
  nextFrame_.reserve(256);
  joining_.reserve(256);
}

Scheduler::~Scheduler() { endAll(); }

uint32_t Scheduler::allocateSlot() {
  uint32_t s;
  if (!freeSlots_.empty()) {
    s = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    s = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[s];
  slot.inUse = true;
  slot.running = false;
  slot.stopRequested = false;
  ++live_;
  return s;
}

void Scheduler::freeSlot(uint32_t s) {
  Slot& slot = slots_[s];
  if (slot.handle) slot.handle.destroy();
  slot.handle = {};
  slot.owner = nullptr;
  slot.script = nullptr;
  slot.inUse = false;
  ++slot.generation;  // stale heap entries and handles no longer match
  freeSlots_.push_back(s);
  --live_;
}

SequenceHandle Scheduler::start(TimedSequence sequence, Owner owner, const Component* script) {
  TimedSequence::Handle h = sequence.release();
  if (!h) return {};
  uint32_t s = allocateSlot();
  Slot& slot = slots_[s];
  slot.handle = h;
  slot.owner = owner;
  slot.script = script;
  h.promise().scheduler = this;
  h.promise().slot = s;
  SequenceHandle handle{s, slot.generation};
  resume(s);
  return handle;
}

void Scheduler::resume(uint32_t s) {
  TimedSequence::Handle h = slots_[s].handle;
  slots_[s].running = true;
  h.resume();
  // slots_ may have grown during the step; index again.
  Slot& slot = slots_[s];
  slot.running = false;
  if (h.done() || slot.stopRequested) freeSlot(s);
}

void Scheduler::stop(SequenceHandle handle) {
  if (!running(handle)) return;
  Slot& slot = slots_[handle.slot];
  if (slot.running) {
    slot.stopRequested = true;  // freed when its step returns
  } else {
    freeSlot(handle.slot);
  }
}

bool Scheduler::running(SequenceHandle handle) const {
  return !handle.empty() && handle.slot < slots_.size() && slots_[handle.slot].inUse &&
         slots_[handle.slot].generation == handle.generation;
}

void Scheduler::push(double at, uint32_t s) {
  heap_.push_back(Entry{at, order_++, s, slots_[s].generation});
  std::push_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::waitSeconds(uint32_t s, double seconds) {
  if (slots_[s].stopRequested) return;
  if (!(seconds > 0.0)) {
    waitNextFrame(s);
    return;
  }
  push(now_ + seconds, s);
}

void Scheduler::waitNextFrame(uint32_t s) {
  if (slots_[s].stopRequested) return;
  nextFrame_.push_back(Entry{0.0, order_++, s, slots_[s].generation});
}

void Scheduler::setClock(double clock) {
  clock_ = clock;
  now_ = clock;
}

void Scheduler::runDue(double clock) {
  setClock(clock);
  // Next-frame waits made before this pass join it at this frame's clock; those made
  // during the pass go to the next frame.
  joining_.swap(nextFrame_);
  for (Entry& e : joining_) {
    e.at = clock;
    heap_.push_back(e);
    std::push_heap(heap_.begin(), heap_.end(), Later{});
  }
  joining_.clear();

  while (!heap_.empty() && heap_.front().at <= clock + kDueEpsilon) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    Entry e = heap_.back();
    heap_.pop_back();
    const Slot& slot = slots_[e.slot];
    if (!slot.inUse || slot.generation != e.generation) continue;  // stopped meanwhile
    now_ = e.at;
    resume(e.slot);
  }
  now_ = clock;
}

void Scheduler::endOwnedBy(Owner owner) {
  for (uint32_t s = 0; s < slots_.size(); ++s) {
    if (slots_[s].inUse && slots_[s].owner == owner) {
      if (slots_[s].running)
        slots_[s].stopRequested = true;
      else
        freeSlot(s);
    }
  }
  auto stale = [this](const Entry& e) {
    return !slots_[e.slot].inUse || slots_[e.slot].generation != e.generation;
  };
  nextFrame_.erase(std::remove_if(nextFrame_.begin(), nextFrame_.end(), stale), nextFrame_.end());
  heap_.erase(std::remove_if(heap_.begin(), heap_.end(), stale), heap_.end());
  std::make_heap(heap_.begin(), heap_.end(), Later{});
}

void Scheduler::endAll() {
  for (uint32_t s = 0; s < slots_.size(); ++s)
    if (slots_[s].inUse && !slots_[s].running) freeSlot(s);
  heap_.clear();
  nextFrame_.clear();
}

size_t Scheduler::memoryBytes() const {
  return slots_.capacity() * sizeof(Slot) + freeSlots_.capacity() * sizeof(uint32_t) +
         (heap_.capacity() + nextFrame_.capacity() + joining_.capacity()) * sizeof(Entry);
}

void Scheduler::reportError(uint32_t s, const char* what) {
  if (reporter_ && s < slots_.size()) reporter_(slots_[s].script, what);
}

}  // namespace ts
