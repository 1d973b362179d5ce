#include "engine/time/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Errors.h"

namespace ts {

namespace {
// Accumulated frame times are not exact, and waits often come from float fields of scene
// data (0.07f is 0.07 + 3e-10): a step due within a microsecond of the clock is due.
constexpr double kDueEpsilon = 1e-6;

// Past a thousand entries the tables grow by a quarter rather than doubling, so that the
// room kept for growth stays a small part of a waiting sequence's cost.
template <class T>
void growFor(std::vector<T>& v) {
  if (v.size() < v.capacity()) return;
  size_t c = v.capacity();
  v.reserve(c < 1024 ? std::max<size_t>(2 * c, 64) : c + c / 4);
}
}  // namespace

Scheduler::Scheduler(uint32_t orderLimit) : orderLimit_(orderLimit) {
  heap_.reserve(1024);
  runs_.reserve(kMaxRuns);
  std::fill(std::begin(sourcePos_), std::end(sourcePos_), int8_t(-1));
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
    s = slotCount_++;
    if ((s >> kPageBits) == pages_.size()) pages_.push_back(std::make_unique<Slot[]>(1u << kPageBits));
  }
  ++live_;
  return s;
}

void Scheduler::freeSlot(uint32_t s) {
  Slot& sl = slot(s);
  unlink(s);
  if (sl.handle) sl.handle.destroy();
  sl.handle = {};
  sl.waitOrder = kNotWaiting;  // its pending entry, if any, is stale now
  ++sl.generation;             // and so are its handles
  growFor(freeSlots_);
  freeSlots_.push_back(s);
  --live_;
}

SequenceHandle Scheduler::start(TimedSequence sequence, Owner owner, const Component* script) {
  TimedSequence::Handle h = sequence.release();
  if (!h) return {};
  uint32_t s = allocateSlot();
  Slot& sl = slot(s);
  sl.handle = h;
  sl.waitOrder = kNotWaiting;
  link(s, starterFor(script, owner));
  h.promise().scheduler = this;
  h.promise().slot = s;
  SequenceHandle handle{s, sl.generation};
  resume(s);
  return handle;
}

Scheduler::Running* Scheduler::findRunning(uint32_t s) {
  for (Running* r = running_; r; r = r->outer)
    if (r->slot == s) return r;
  return nullptr;
}

void Scheduler::resume(uint32_t s) {
  Slot& sl = slot(s);
  TimedSequence::Handle h = sl.handle;
  sl.waitOrder = kNotWaiting;
  Running running{s, false, running_};
  running_ = &running;
  h.resume();  // never throws: the promise takes the step's exception
  running_ = running.outer;
  if (running.stopped || h.done()) freeSlot(s);
}

void Scheduler::end(uint32_t s) {
  if (Running* r = findRunning(s)) r->stopped = true;  // freed when its step returns
  else freeSlot(s);
}

void Scheduler::stop(SequenceHandle handle) {
  if (!running(handle)) return;
  end(handle.slot);
  dropStaleWhenMostly();
}

size_t Scheduler::homeOf(const Component* script) const {
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(script)) * 0x9e3779b97f4a7c15ull;
  return static_cast<size_t>(h >> 32) & (byScript_.size() - 1);
}

void Scheduler::indexStarter(uint32_t n) {
  if (2 * (indexed_ + 1) > byScript_.size()) {
    std::vector<uint32_t> old(std::max<size_t>(16, 2 * byScript_.size()), kNone);
    old.swap(byScript_);
    indexed_ = 0;
    for (uint32_t m : old)
      if (m != kNone) indexStarter(m);
  }
  const size_t mask = byScript_.size() - 1;
  size_t i = homeOf(starters_[n].script);
  while (byScript_[i] != kNone) i = (i + 1) & mask;
  byScript_[i] = n;
  ++indexed_;
}

template <class F>
void Scheduler::forEachStarterOf(const Component* script, F&& f) {
  if (byScript_.empty()) return;
  const size_t mask = byScript_.size() - 1;
  for (size_t i = homeOf(script); byScript_[i] != kNone; i = (i + 1) & mask)
    if (starters_[byScript_[i]].script == script) f(byScript_[i]);
}

uint32_t Scheduler::starterFor(const Component* script, Owner owner) {
  uint32_t found = kNone;
  forEachStarterOf(script, [&](uint32_t n) {
    if (starters_[n].owner == owner) found = n;
  });
  if (found != kNone) {
    starters_[found].ended = false;  // a new component at a removed one's address
    return found;
  }
  if (!freeStarters_.empty()) {
    found = freeStarters_.back();
    freeStarters_.pop_back();
  } else {
    found = static_cast<uint32_t>(starters_.size());
    growFor(starters_);
    starters_.emplace_back();
  }
  starters_[found].script = script;
  starters_[found].owner = owner;
  starters_[found].inUse = true;
  indexStarter(found);
  return found;
}

void Scheduler::freeStarter(uint32_t n) {
  // Out of the index by moving later entries of the same probe run back into the gap.
  const size_t mask = byScript_.size() - 1;
  size_t gap = homeOf(starters_[n].script);
  while (byScript_[gap] != n) gap = (gap + 1) & mask;
  for (size_t j = (gap + 1) & mask; byScript_[j] != kNone; j = (j + 1) & mask) {
    const size_t home = homeOf(starters_[byScript_[j]].script);
    if (((j - home) & mask) >= ((j - gap) & mask)) {
      byScript_[gap] = byScript_[j];
      gap = j;
    }
  }
  byScript_[gap] = kNone;
  --indexed_;
  starters_[n] = Starter{};
  growFor(freeStarters_);
  freeStarters_.push_back(n);
}

void Scheduler::link(uint32_t s, uint32_t n) {
  Slot& sl = slot(s);
  Starter& st = starters_[n];
  sl.starter = n;
  sl.newer = kNone;
  sl.older = st.newest;
  if (st.newest != kNone) slot(st.newest).newer = s;
  st.newest = s;
}

void Scheduler::unlink(uint32_t s) {
  Slot& sl = slot(s);
  if (sl.starter == kNone) return;
  if (sl.older != kNone) slot(sl.older).newer = sl.newer;
  if (sl.newer != kNone) slot(sl.newer).older = sl.older;
  else starters_[sl.starter].newest = sl.older;
  if (starters_[sl.starter].newest == kNone && starters_[sl.starter].ended) freeStarter(sl.starter);
  sl.starter = kNone;
  sl.newer = sl.older = kNone;
}

void Scheduler::listEnding(uint32_t n) {
  starters_[n].ended = true;
  endingStarters_.push_back(n);
  for (uint32_t s = starters_[n].newest; s != kNone; s = slot(s).older) ending_.push_back({s, slot(s).generation});
}

void Scheduler::endListed(size_t fromSlot, size_t fromStarter) {
  // Each was listed in use; ending one may end others (a frame's locals going) or start new
  // ones in their slots, which are not this call's to end.
  for (size_t i = ending_.size(); i-- > fromSlot;) {
    const Ending e = ending_[i];
    if (slot(e.slot).handle && slot(e.slot).generation == e.generation) end(e.slot);
  }
  ending_.resize(fromSlot);
  // One whose step is running keeps its starter until the step returns.
  for (size_t i = fromStarter; i < endingStarters_.size(); ++i) {
    const Starter& st = starters_[endingStarters_[i]];
    if (st.inUse && st.ended && st.newest == kNone) freeStarter(endingStarters_[i]);
  }
  endingStarters_.resize(fromStarter);
}

void Scheduler::endStartedBy(const Component* script) {
  const size_t fromSlot = ending_.size(), fromStarter = endingStarters_.size();
  forEachStarterOf(script, [&](uint32_t n) { listEnding(n); });
  endListed(fromSlot, fromStarter);
  dropStaleWhenMostly();
}

void Scheduler::moveTo(const Component* script, Owner owner) {
  uint32_t target = kNone;
  const size_t from = endingStarters_.size();
  forEachStarterOf(script, [&](uint32_t n) {
    if (starters_[n].owner == owner) target = n;
    else endingStarters_.push_back(n);
  });
  for (size_t i = from; i < endingStarters_.size(); ++i) {
    const uint32_t n = endingStarters_[i];
    if (target == kNone) {
      // The first of them keeps its list and takes the new owner (its place in the index is
      // by script alone).
      starters_[n].owner = owner;
      target = n;
      continue;
    }
    // Joined to the list that already has this owner.
    while (starters_[n].newest != kNone) {
      const uint32_t s = starters_[n].newest;
      unlink(s);
      link(s, target);
    }
  }
  endingStarters_.resize(from);
}

// Entries of stopped sequences stay on the heap until they come due, which for a long wait
// may be never; once they are the larger part, they go in one sweep (amortised, as each
// sweep follows at least as many stops as entries it keeps).
void Scheduler::dropStaleWhenMostly() {
  if (timedCount() + nextFrame_.size() > 2 * (live_ + eventEntries_) + 1024) dropStale();
}

bool Scheduler::running(SequenceHandle handle) const {
  return !handle.empty() && handle.slot < slotCount_ && slot(handle.slot).handle &&
         slot(handle.slot).generation == handle.generation;
}

Scheduler::Entry Scheduler::entryFor(double at, uint32_t s) {
  if (order_ >= orderLimit_) renumber();
  Entry e{at, s, order_++};
  if (!isEvent(s)) slot(s).waitOrder = e.order;
  return e;
}

uint8_t Scheduler::addEvents(TimedEvents* events) {
  for (size_t i = 0; i < events_.size(); ++i)
    if (!events_[i]) return (events_[i] = events, static_cast<uint8_t>(i));
  if (events_.size() == kMaxEventSources) throw SceneDataError("too many sources of timed events");
  events_.push_back(events);
  return static_cast<uint8_t>(events_.size() - 1);
}

void Scheduler::removeEvents(uint8_t number) {
  if (number >= events_.size() || !events_[number]) return;
  events_[number] = nullptr;
  dropStale();  // before the number can be given again
}

uint32_t Scheduler::scheduleEvent(uint8_t number, uint32_t id, double seconds) {
  Entry e = entryFor(now_ + seconds, kEventBit | (uint32_t(number) << kEventIdBits) | (id & kEventIdMask));
  ++eventEntries_;
  pushTimed(e, seconds);
  return e.order;
}

uint32_t Scheduler::scheduleEventNextFrame(uint8_t number, uint32_t id) {
  Entry e = entryFor(0.0, kEventBit | (uint32_t(number) << kEventIdBits) | (id & kEventIdMask));
  ++eventEntries_;
  growFor(nextFrame_);
  nextFrame_.push_back(e);
  return e.order;
}

void Scheduler::waitSeconds(uint32_t s, double seconds) {
  // Most often a step waits what it waited before, after the entries its run holds.
  if (seconds > 0.0 && order_ < orderLimit_ && lastRun_ < runs_.size() && !running_->stopped) {
    Run& last = runs_[lastRun_];
    const double at = now_ + seconds;
    if (last.seconds == seconds && last.count && last.count <= last.mask && last.lastAt <= at) {
      const uint32_t order = order_++;
      slot(s).waitOrder = order;
      last.ring[(last.head + last.count++) & last.mask] = Entry{at, s, order};
      last.lastAt = at;
      return;
    }
  }
  waitSecondsSlow(s, seconds);
}

// Out of line, so that the common path above saves no registers.
[[gnu::noinline]] void Scheduler::waitSecondsSlow(uint32_t s, double seconds) {
  if (running_->stopped) return;
  if (!(seconds > 0.0)) return waitNextFrame(s);
  pushTimedSlow(entryFor(now_ + seconds, s), seconds);
}

void Scheduler::pushTimed(const Entry& e, double seconds) {
  // Most often a step waits what it waited before, after the entries its run holds.
  if (lastRun_ < runs_.size()) {
    Run& last = runs_[lastRun_];
    if (last.seconds == seconds && last.count && last.count < last.ring.size() && last.lastAt <= e.at) {
      last.ring[(last.head + last.count++) & last.mask] = e;
      last.lastAt = e.at;
      return;
    }
  }
  pushTimedSlow(e, seconds);
}

void Scheduler::pushTimedSlow(const Entry& e, double seconds) {
  size_t r = lastRun_;
  if (r >= runs_.size() || runs_[r].seconds != seconds) {
    r = runs_.size();
    size_t spare = runs_.size();
    for (size_t i = 0; i < runs_.size(); ++i) {
      if (runs_[i].seconds == seconds) {
        r = i;
        break;
      }
      if (spare == runs_.size() && runs_[i].empty()) spare = i;
    }
    if (r == runs_.size()) {
      if (spare < runs_.size()) {
        r = spare;  // an idle run takes the new length
      } else if (runs_.size() < kMaxRuns) {
        runs_.emplace_back();
      } else {
        r = kMaxRuns;
      }
      if (r < runs_.size()) {
        runs_[r].seconds = seconds;
        runs_[r].clear();
      }
    }
  }
  // A wait made at an earlier nominal time than the run's last (a step of the timed pass
  // after a frame hook's wait of the same length) cannot join it in order.
  if (r < runs_.size() && (runs_[r].empty() || runs_[r].lastAt <= e.at)) {
    lastRun_ = r;
    bool wasEmpty = runs_[r].empty();
    runs_[r].push(e);
    if (wasEmpty && static_cast<int>(r) != draining_) addSource(static_cast<int>(r));
    return;
  }
  growFor(heap_);
  heap_.push_back(e);
  std::push_heap(heap_.begin(), heap_.end(), Later{});
  if (sourcePos_[kHeap] < 0) addSource(kHeap);
  else sourceUp(sourcePos_[kHeap]);  // its top may be the new entry
}

void Scheduler::sourceUp(int pos) {
  while (pos > 0) {
    int parent = (pos - 1) / 2;
    if (!sourceBefore(sources_[pos], sources_[parent])) break;
    std::swap(sources_[pos], sources_[parent]);
    sourcePos_[sources_[pos]] = static_cast<int8_t>(pos);
    sourcePos_[sources_[parent]] = static_cast<int8_t>(parent);
    pos = parent;
  }
}

void Scheduler::sourceDown(int pos) {
  for (;;) {
    int best = pos, l = 2 * pos + 1, r = l + 1;
    if (l < sourceCount_ && sourceBefore(sources_[l], sources_[best])) best = l;
    if (r < sourceCount_ && sourceBefore(sources_[r], sources_[best])) best = r;
    if (best == pos) return;
    std::swap(sources_[pos], sources_[best]);
    sourcePos_[sources_[pos]] = static_cast<int8_t>(pos);
    sourcePos_[sources_[best]] = static_cast<int8_t>(best);
    pos = best;
  }
}

void Scheduler::addSource(int source) {
  sources_[sourceCount_] = static_cast<int8_t>(source);
  sourcePos_[source] = static_cast<int8_t>(sourceCount_);
  sourceUp(sourceCount_++);
}

void Scheduler::rebuildSources() {
  std::fill(std::begin(sourcePos_), std::end(sourcePos_), int8_t(-1));
  sourceCount_ = 0;
  for (size_t i = 0; i < runs_.size(); ++i)
    if (!runs_[i].empty() && static_cast<int>(i) != draining_) addSource(static_cast<int>(i));
  if (!heap_.empty()) addSource(kHeap);
}

void Scheduler::Run::grow() {
  // Unrolled into a ring twice the size (64 to start with), oldest first.
  std::vector<Entry> bigger(std::max<size_t>(64, 2 * ring.size()));
  for (size_t i = 0; i < count; ++i) bigger[i] = at(i);
  ring.swap(bigger);
  mask = ring.size() - 1;
  head = 0;
}

Scheduler::Entry Scheduler::popTimed(int source) {
  Entry e;
  bool emptied;
  if (source == kHeap) {
    std::pop_heap(heap_.begin(), heap_.end(), Later{});
    e = heap_.back();
    heap_.pop_back();
    emptied = heap_.empty();
  } else {
    e = runs_[source].pop();
    emptied = runs_[source].empty();
    if (!emptied && sourceCount_ == 1) return e;  // alone, it stays on top
  }
  // `source` is the top of the sources: it moves down, or leaves when it is empty.
  if (emptied) {
    sourcePos_[source] = -1;
    if (--sourceCount_ > 0) {
      sources_[0] = sources_[sourceCount_];
      sourcePos_[sources_[0]] = 0;
      sourceDown(0);
    }
  } else {
    sourceDown(0);
  }
  return e;
}

size_t Scheduler::timedCount() const {
  size_t n = heap_.size();
  for (const Run& r : runs_) n += r.count;
  return n;
}

template <class F>
void Scheduler::forEachTimed(F&& f) {
  for (Entry& e : heap_) f(e);
  for (Run& r : runs_)
    for (size_t i = 0; i < r.count; ++i) f(r.at(i));
}

void Scheduler::waitNextFrame(uint32_t s) {
  if (running_->stopped) return;
  Entry e = entryFor(0.0, s);
  growFor(nextFrame_);
  nextFrame_.push_back(e);
}

// Once in four billion waits: every pending entry gets a new order from 0, in the order
// they had, so ties keep going by scheduling order.
void Scheduler::renumber() {
  dropStale();
  std::vector<Entry*> all;
  all.reserve(timedCount() + nextFrame_.size() + joining_.size());
  forEachTimed([&](Entry& e) { all.push_back(&e); });
  for (Entry& e : nextFrame_) all.push_back(&e);
  for (size_t i = joiningNext_; i < joining_.size(); ++i)
    if (live(joining_[i])) all.push_back(&joining_[i]);
  std::sort(all.begin(), all.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
  order_ = 0;
  for (Entry* e : all) {
    e->order = order_++;
    if (isEvent(e->slot))
      eventSource(e->slot)->reorderEvent(e->slot & kEventIdMask, e->order);
    else
      slot(e->slot).waitOrder = e->order;
  }
  std::make_heap(heap_.begin(), heap_.end(), Later{});
  rebuildSources();
}

void Scheduler::dropStale() {
  auto stale = [this](const Entry& e) { return !live(e); };
  // The joining list may be half-way through a pass: its stale entries are only marked.
  for (size_t i = joiningNext_; i < joining_.size(); ++i)
    if (stale(joining_[i])) joining_[i].order = kNotWaiting;
  nextFrame_.erase(std::remove_if(nextFrame_.begin(), nextFrame_.end(), stale), nextFrame_.end());
  heap_.erase(std::remove_if(heap_.begin(), heap_.end(), stale), heap_.end());
  std::make_heap(heap_.begin(), heap_.end(), Later{});
  for (Run& r : runs_) {
    size_t kept = 0;
    for (size_t i = 0; i < r.count; ++i)
      if (!stale(r.at(i))) r.at(kept++) = r.at(i);
    r.count = kept;
    if (kept) r.lastAt = r.at(kept - 1).at;
  }
  rebuildSources();
  eventEntries_ = 0;
  forEachTimed([&](const Entry& e) { eventEntries_ += isEvent(e.slot); });
  for (const Entry& e : nextFrame_) eventEntries_ += isEvent(e.slot);
  for (size_t i = joiningNext_; i < joining_.size(); ++i)
    eventEntries_ += isEvent(joining_[i].slot) && joining_[i].order != kNotWaiting;
}

void Scheduler::setClock(double clock) {
  clock_ = clock;
  now_ = clock;
}

void Scheduler::beginFrame() {
  joining_.swap(nextFrame_);
  joiningNext_ = 0;
}

// A next-frame wait joining this pass runs at the frame's clock, so it goes before a timed
// entry due later than the clock or tied with it and made after it. Entries marked stale
// on the way are passed over here, so they hold back none of the others.
bool Scheduler::joiningBefore(const Entry& e, double clock) {
  while (joiningNext_ < joining_.size() && joining_[joiningNext_].order == kNotWaiting) ++joiningNext_;
  return joiningNext_ < joining_.size() && Later{}(e, Entry{clock, 0, joining_[joiningNext_].order});
}

void Scheduler::runEntry(const Entry& e) {
  if (isEvent(e.slot)) {
    --eventEntries_;
    if (!live(e)) return;
    now_ = e.at;
    eventSource(e.slot)->fireEvent(e.slot & kEventIdMask);
    return;
  }
  // A stopped sequence's slot waits for no entry, and a reused one's for a later order.
  if (slot(e.slot).waitOrder != e.order) return;
  now_ = e.at;
  resume(e.slot);
}

void Scheduler::drainRun(int r, double clock, double dueBy) {
  // Out of the sources while it is drained: the steps may add and change the others, and its
  // own head is compared with theirs once a step, not sifted among them.
  sourcePos_[r] = -1;
  if (--sourceCount_ > 0) {
    sources_[0] = sources_[sourceCount_];
    sourcePos_[sources_[0]] = 0;
    sourceDown(0);
  }
  draining_ = r;
  Run& run = runs_[r];  // runs_ never reallocates (room for kMaxRuns)
  do {
    runEntry(run.pop());
    if (run.empty()) break;
    const Entry& next = run.front();
    if (next.at > dueBy) break;
    const int other = earliestTimed();
    if (other != kNoTimed && Later{}(next, timedAt(other))) break;
    if (joiningBefore(next, clock)) break;
  } while (true);
  draining_ = kNoTimed;
  if (!run.empty()) addSource(r);
}

void Scheduler::runDue(double clock) {
  setClock(clock);
  const double dueBy = clock + kDueEpsilon;
  // Next-frame waits made before this frame began join this pass at the frame's clock;
  // those made since go to the next frame. The joining ones are already in order, so they
  // are merged with the timed entries rather than pushed among them.
  for (;;) {
    const int source = earliestTimed();
    const bool timedDue = source != kNoTimed && timedAt(source).at <= dueBy;
    if (timedDue ? joiningBefore(timedAt(source), clock) : joiningBefore(Entry{INFINITY, 0, 0}, clock)) {
      Entry e = joining_[joiningNext_++];
      e.at = clock;
      if (isEvent(e.slot)) {
        --eventEntries_;
        if (!live(e)) continue;
        now_ = clock;
        eventSource(e.slot)->fireEvent(e.slot & kEventIdMask);
      } else if (live(e)) {
        now_ = clock;
        resume(e.slot);
      }
    } else if (!timedDue) {
      break;
    } else if (source == kHeap) {
      runEntry(popTimed(kHeap));
    } else {
      drainRun(source, clock, dueBy);
    }
  }
  joining_.clear();
  joiningNext_ = 0;
  now_ = clock;
}

void Scheduler::endOwnedBy(Owner owner) {
  const size_t fromSlot = ending_.size(), fromStarter = endingStarters_.size();
  for (uint32_t n = 0; n < starters_.size(); ++n)
    if (starters_[n].inUse && starters_[n].owner == owner) listEnding(n);
  endListed(fromSlot, fromStarter);
  dropStale();
}

void Scheduler::endAll() {
  for (uint32_t s = 0; s < slotCount_; ++s)
    if (slot(s).handle && !findRunning(s)) freeSlot(s);
  heap_.clear();
  for (Run& r : runs_) r.clear();
  rebuildSources();
  nextFrame_.clear();
  eventEntries_ = 0;
}

size_t Scheduler::memoryBytes() const {
  size_t runEntries = 0;
  for (const Run& r : runs_) runEntries += r.ring.capacity();
  return runEntries * sizeof(Entry) + pages_.size() * (sizeof(Slot) << kPageBits) + pages_.capacity() * sizeof(pages_[0]) +
         freeSlots_.capacity() * sizeof(uint32_t) + starters_.capacity() * sizeof(Starter) +
         (freeStarters_.capacity() + byScript_.capacity() + endingStarters_.capacity()) * sizeof(uint32_t) +
         ending_.capacity() * sizeof(Ending) +
         (heap_.capacity() + nextFrame_.capacity() + joining_.capacity()) * sizeof(Entry) +
         runs_.capacity() * sizeof(Run);
}

void Scheduler::reportError(uint32_t s, const char* what) {
  if (reporter_ && s < slotCount_ && slot(s).starter != kNone) reporter_(scriptOf(s), what);
}

}  // namespace ts
