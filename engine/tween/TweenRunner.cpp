/*
 * Turns start orders into running records, moves those records to the clock each frame, and ends
 * each one by completion or quietly. A slot is the hub for one id: its `dense` index leads to a
 * record in `hot_`, an order in `pending_` or, for a sequence, the playing member, and it changes
 * meaning with the slot's state. `start` and `appendMember` validate and then reach `play`, which
 * reads start values and schedules the completion; `fireEvent` later writes the end, frees the
 * slot, runs the action and starts the next member. The tables refer to each other by index, so
 * removals and reuse must keep those indices in step.
 */
#include "engine/tween/TweenRunner.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"

namespace ts {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(Quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

// Non-finite values are spelled here, so `appendNumber` is given finite ones only.
std::string text(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  std::string out;
  Trace::appendNumber(out, v);
  return out;
}
std::string text(Vec3 v) {
  std::string out = "(";
  for (int i = 0; i < 3; ++i) {
    if (i) out += ", ";
    out += text(v[i]);
  }
  out += ')';
  return out;
}

// Meant for the three axis kinds alone: anything other than MoveX and MoveY gives 2.
int axisOf(TweenKind k) { return k == TweenKind::MoveX ? 0 : k == TweenKind::MoveY ? 1 : 2; }

// Past a thousand entries the tables grow by a quarter rather than doubling, so that the
// room kept for growth stays a small part of a running tween's cost.
template <class T>
void growFor(std::vector<T>& v) {
  // From empty the capacity goes 64, 128 and so on to 1024, then 1280 (1024 + 256) and 1600.
  // Growing moves the elements, so references into the table do not survive this call.
  if (v.size() < v.capacity()) return;
  size_t c = v.capacity();
  v.reserve(c < 1024 ? std::max<size_t>(2 * c, 64) : c + c / 4);
}

bool isRotation(TweenKind k) {
  return k == TweenKind::Rotate || k == TweenKind::RotateLocal || k == TweenKind::RotateTo ||
         k == TweenKind::LookAt;
}

}  // namespace

TweenRunner::TweenRunner(Engine& engine) : engine_(engine), scheduler_(engine.scheduler()) {
  events_ = scheduler_.addEvents(this);
}

// `endAll` lowers the tween counts of the objects through plain pointers, so objects with tweens
// here must still exist at this point.
TweenRunner::~TweenRunner() {
  endAll();
  scheduler_.removeEvents(events_);
}

// Takes the most recently freed id first. The caller must set the state, since a fresh or freed
// slot still reads kFree.
uint32_t TweenRunner::allocateSlot() {
  if (!freeSlots_.empty()) {
    uint32_t id = freeSlots_.back();
    freeSlots_.pop_back();
    return id;
  }
  // An id has to fit the scheduler's event id mask. The check comes before the table grows, so a
  // throw leaves the slots as they were.
  if (slots_.size() > Scheduler::kEventIdMask)
    throw SceneDataError("more than 16 million tweens at once in one scene");
  growFor(slots_);
  slots_.emplace_back();
  return static_cast<uint32_t>(slots_.size() - 1);
}

// Drops the side entries and any unrun action. The caller must first have taken the record out of
// `hot_` or the order out of `pending_`, because `dense` is wiped here and the way to them is
// lost.
void TweenRunner::freeSlot(uint32_t id) {
  Slot& s = slots_[id];
  if (s.extra != kNone) {
    if (extras_[s.extra].action != kNone) freeAction(extras_[s.extra].action);
    extras_[s.extra] = Extra{};
    freeExtras_.push_back(s.extra);
  }
  // A new generation makes old handles to this id fail `running`. It is kept to 24 bits and skips
  // 0: after 0xFFFFFF comes 1.
  uint32_t generation = (s.generation + 1) & 0xFFFFFF;
  s = Slot{};
  s.generation = generation ? generation : 1;
  freeSlots_.push_back(id);
}

// The reference lasts only until `extras_` grows, which a call for another id can cause. Fetch it
// again after such a call.
TweenRunner::Extra& TweenRunner::extra(uint32_t id) {
  Slot& s = slots_[id];
  if (s.extra == kNone) {
    if (!freeExtras_.empty()) {
      s.extra = freeExtras_.back();
      freeExtras_.pop_back();
    } else {
      s.extra = static_cast<uint32_t>(extras_.size());
      extras_.emplace_back();
    }
  }
  return extras_[s.extra];
}

uint32_t TweenRunner::allocateAction() {
  if (!freeActions_.empty()) {
    uint32_t i = freeActions_.back();
    freeActions_.pop_back();
    return i;
  }
  actions_.emplace_back();
  return static_cast<uint32_t>(actions_.size() - 1);
}

// Resetting the action destroys its captures now, instead of when the entry is next used.
void TweenRunner::freeAction(uint32_t index) {
  ActionEntry& a = actions_[index];
  a.action.reset();
  a.origin.reset();
  a.reportTo = nullptr;
  freeActions_.push_back(index);
}

void TweenRunner::release(SceneObject* object) {
  if (object && object->tweens_) --object->tweens_;
}

// Reports one fault per order, the first in the sequence target, duration, end value, hops,
// height. An interval needs no object, and zero hops pass. A duration of minus infinity is
// reported as negative, NaN as not finite.
bool TweenRunner::validate(const TweenOrder& order, const Component* origin) const {
  const bool interval = order.kind == TweenKind::Interval;
  const bool badTarget = !interval && !order.target.object;
  const bool badSeconds = !std::isfinite(order.seconds) || order.seconds < 0.0f;
  const bool badTo = order.kind == TweenKind::RotateTo ? !finite(order.toRotation) : !finite(order.to);
  const bool jump = order.kind == TweenKind::Jump;
  const bool badHops = jump && order.hops < 0;
  const bool badHeight = jump && !std::isfinite(order.height);
  if (!(badTarget || badSeconds || badTo || badHops || badHeight)) return true;

  std::string what = "tween ";
  what += tweenKindName(order.kind);
  if (badTarget) {
    what += ": ";
    if (order.target.label) {
      what += '\'';
      what += order.target.label;
      what += '\'';
    } else {
      what += "its object";
    }
    what += " is not set or refers to a destroyed object";
  } else {
    if (order.target.object) {
      what += " of '";
      what += order.target.object->path();
      what += '\'';
    }
    what += ": ";
    if (badSeconds) {
      what += "duration: ";
      what += text(order.seconds);
      what += order.seconds < 0.0f ? " is negative" : " is not finite";
    } else if (badTo) {
      what += "to: ";
      what += order.kind == TweenKind::RotateTo ? std::string("the rotation") : text(order.to);
      what += " is not finite";
    } else if (badHops) {
      what += "hops: ";
      what += std::to_string(order.hops);
      what += " is negative";
    } else {
      what += "height: ";
      what += text(order.height);
      what += " is not finite";
    }
  }
  what += "; the tween is not started";
  engine_.reportError(origin, what.c_str());
  return false;
}

// Validation comes before the slot is taken, so a rejected order uses no id and yields an empty
// handle.
TweenHandle TweenRunner::start(const TweenOrder& order, const Component* origin) {
  if (!validate(order, origin)) return {};
  uint32_t id = allocateSlot();
  play(id, order);
  return {id, slots_[id].generation};
}

void TweenRunner::play(uint32_t id, const TweenOrder& order) {
  const double at = scheduler_.now();  // the nominal time of the step (or completion) starting it
  Hot h;
  SceneObject* o = order.target.object;
  h.object = o;
  // A zero duration is at its end from the start (its clock may be a hair before `at`).
  h.start = order.seconds > 0.0f ? at : -INFINITY;
  // With a start of minus infinity any clock gives infinite progress, which `advance` clamps to 1,
  // so for a zero duration this factor only has to be positive.
  h.inverseSeconds = order.seconds > 0.0f ? 1.0f / order.seconds : 1.0f;
  h.id = id;
  h.kind = order.kind;
  h.seconds = order.seconds;
  Slot& s = slots_[id];
  // A queued member may have been given its ease before it plays; it waited in the slot. A new
  // slot holds 0, which is OutQuad.
  h.ease = static_cast<Ease>(s.ease);
  switch (order.kind) {
    case TweenKind::Move:
      h.v.from = o->position();
      h.v.to = order.to;
      break;
    case TweenKind::Jump:
      h.v.from = o->position();
      h.v.to = order.to;
      h.v.height = order.height;
      h.v.hops = order.hops;
      break;
    case TweenKind::MoveLocal:
      h.v.from = o->localPosition();
      h.v.to = order.to;
      break;
    case TweenKind::MoveX:
    case TweenKind::MoveY:
    case TweenKind::MoveZ:
      // Axis tweens keep their one value in x, whichever axis they drive.
      h.v.from = Vec3(o->position()[axisOf(order.kind)], 0.0f, 0.0f);
      h.v.to = Vec3(order.to.x, 0.0f, 0.0f);
      break;
    case TweenKind::Rotate:
      h.q.from = o->rotation();
      h.q.to = eulerToQuat(order.to);
      break;
    case TweenKind::RotateLocal:
      h.q.from = o->localRotation();
      h.q.to = eulerToQuat(order.to);
      break;
    case TweenKind::RotateTo:
      h.q.from = o->rotation();
      h.q.to = glm::normalize(order.toRotation);
      break;
    case TweenKind::LookAt: {
      h.q.from = o->rotation();
      // The test below is on the squared distance, so 1e-10 means closer than 0.00001 units. The
      // facing is worked out once, here: an object that moves while turning does not aim again.
      Vec3 d = order.to - o->position();
      // Facing the point it stands on keeps the rotation it has.
      h.q.to = glm::dot(d, d) > 1e-10f ? lookRotation(d) : h.q.from;
      break;
    }
    case TweenKind::Scale:
      h.v.from = o->localScale();
      h.v.to = order.to;
      break;
    case TweenKind::Interval:
      break;
  }
  s.state = kPlaying;
  // Must be read before the push: the size now is the index the record will get.
  s.dense = static_cast<uint32_t>(hot_.size());
  growFor(hot_);
  hot_.push_back(h);
  if (o) ++o->tweens_;
  // The order number ties the scheduler's entry to this use of the slot. Ending a tween early
  // leaves that entry on the timeline, and `eventLive` turns it down because the number no longer
  // matches.
  s.order = order.seconds > 0.0f ? scheduler_.scheduleEvent(events_, id, order.seconds)
                                : scheduler_.scheduleEventNextFrame(events_, id);
  if (engine_.trace().on() && o) {
    // Sized to all slots at once, so `id` is in range. Intervals have no object and are not
    // traced.
    if (tracedTo_.size() <= id) tracedTo_.resize(slots_.size());
    tracedTo_[id] = order.kind == TweenKind::RotateTo ? quatToEuler(order.toRotation) : order.to;
    trace(hot_.back(), id, "start");
  }
}

void TweenRunner::trace(const Hot& h, uint32_t id, const char* phase) {
  TraceLine line = engine_.trace().event("tween");
  line.str("obj", h.object->path()).str("kind", tweenKindName(h.kind)).str("phase", phase);
  line.num("dur", h.seconds);
  Vec3 to = id < tracedTo_.size() ? tracedTo_[id] : isRotation(h.kind) ? quatToEuler(h.q.to) : h.v.to;
  if (h.kind == TweenKind::MoveX || h.kind == TweenKind::MoveY || h.kind == TweenKind::MoveZ)
    line.num("to", to.x);
  else
    line.vec3("to", to);
}

// Fills the gap with the last record to keep the array dense. Removing index 1 of 4 moves record 3
// to index 1, and the slot of the moved tween must then say 1. The slot itself stays taken; the
// caller frees it.
void TweenRunner::removeHot(uint32_t id) {
  Slot& s = slots_[id];
  uint32_t i = s.dense;
  release(hot_[i].object);
  if (i + 1 != hot_.size()) {
    hot_[i] = hot_.back();
    slots_[hot_[i].id].dense = i;
  }
  hot_.pop_back();
  s.dense = kNone;
  s.order = kNone;
}

// The ease lives in two places: the slot, and the record that `advance` reads. A sequence's handle
// is ignored here, as it has no record of its own.
void TweenRunner::setEase(TweenHandle h, Ease e) {
  if (!running(h) || slots_[h.id].state != kPlaying) return;
  slots_[h.id].ease = static_cast<uint32_t>(e);
  hot_[slots_[h.id].dense].ease = e;
}

// `member` indexes the table unchecked, so it must be an id `appendMember` returned, not kNone.
// For a queued member only the slot is set, and `play` copies it later.
void TweenRunner::setMemberEase(uint32_t member, Ease e) {
  Slot& s = slots_[member];
  s.ease = static_cast<uint32_t>(e);
  if (s.state == kPlaying) hot_[s.dense].ease = e;
}

// A second call replaces the first action, which is destroyed without running. If the tween has
// already ended, the action is dropped.
void TweenRunner::setAction(TweenHandle h, TweenAction action, const Component* origin) {
  if (!running(h)) return;
  Extra& x = extra(h.id);
  if (x.action == kNone) {
    uint32_t index = allocateAction();
    extras_[slots_[h.id].extra].action = index;  // `x` may have moved
  }
  ActionEntry& a = actions_[extras_[slots_[h.id].extra].action];
  a.action = std::move(action);
  a.origin = Ref<Component>(const_cast<Component*>(origin));
  a.reportTo = origin;
}

// The sequence has its own slot, so its handle stays the same while members come and go.
TweenHandle TweenRunner::beginSequence() {
  uint32_t id = allocateSlot();
  slots_[id].state = kSequence;
  return {id, slots_[id].generation};
}

uint32_t TweenRunner::appendMember(TweenHandle seqHandle, const TweenOrder& order, const Component* origin) {
  if (!running(seqHandle) || slots_[seqHandle.id].state != kSequence) return kNone;
  uint32_t seq = seqHandle.id;
  if (!validate(order, origin)) {
    // A sequence left with nothing to play would wait for ever: it goes now.
    if (slots_[seq].dense == kNone && extra(seq).next == kNone) freeSlot(seq);
    return kNone;
  }
  uint32_t id = allocateSlot();
  extra(id).sequence = seq;
  // Copied after `extra(id)`, which may have moved the table. Appending A, B, C shows the links: A
  // plays at once and becomes both `dense` and last; B finds A playing, so it becomes the
  // sequence's `next`; C finds B queued, so it becomes B's `next`.
  Extra seqLinks = extra(seq);
  if (slots_[seq].dense == kNone && seqLinks.next == kNone) {
    slots_[seq].dense = id;
    extra(seq).sequence = id;
    play(id, order);
    return id;
  }
  uint32_t index;
  if (!freePending_.empty()) {
    index = freePending_.back();
    freePending_.pop_back();
    pending_[index] = order;
  } else {
    index = static_cast<uint32_t>(pending_.size());
    pending_.push_back(order);
  }
  slots_[id].state = kQueued;
  slots_[id].dense = index;
  // Queued members count as well, so an object is known to have tweens before its member has
  // begun.
  if (order.target.object) ++order.target.object->tweens_;
  uint32_t last = seqLinks.sequence;
  if (slots_[last].state == kQueued) extra(last).next = id;
  else extra(seq).next = id;  // the last one is playing: this is the first queued
  extra(seq).sequence = id;
  return id;
}

// A queued member does not count as running; a sequence does from `beginSequence` until its slot
// is freed.
bool TweenRunner::running(TweenHandle h) const {
  return !h.empty() && h.id < slots_.size() && slots_[h.id].generation == h.generation &&
         (slots_[h.id].state == kPlaying || slots_[h.id].state == kSequence);
}

void TweenRunner::stop(TweenHandle h) {
  if (!running(h)) return;
  if (slots_[h.id].state == kSequence) endSequenceQuietly(h.id);
  else endQuietly(h.id);
}

// Does not unlink the tween from a sequence, so a member must be ended through
// `endSequenceQuietly`, or its sequence would never move on.
void TweenRunner::endQuietly(uint32_t id) {
  Slot& s = slots_[id];
  if (s.state == kPlaying) {
    removeHot(id);
  } else if (s.state == kQueued) {
    release(pending_[s.dense].target.object);
    pending_[s.dense] = TweenOrder{};
    freePending_.push_back(s.dense);
  }
  freeSlot(id);
}

void TweenRunner::endSequenceQuietly(uint32_t seq) {
  if (slots_[seq].dense != kNone) endQuietly(slots_[seq].dense);
  for (uint32_t m = extra(seq).next; m != kNone;) {
    // Read first, because ending the member clears its links.
    uint32_t after = extra(m).next;
    endQuietly(m);
    m = after;
  }
  freeSlot(seq);
}

bool TweenRunner::eventLive(uint32_t id, uint32_t order) const {
  return id < slots_.size() && slots_[id].state == kPlaying && slots_[id].order == order;
}

// The slot must follow the scheduler's renumbering, or `eventLive` would take a live completion
// for a dead one.
void TweenRunner::reorderEvent(uint32_t id, uint32_t order) {
  if (id < slots_.size()) slots_[id].order = order;
}

// Writes the stored target itself rather than interpolating at 1, where from + (to - from) can be
// off by rounding.
void TweenRunner::writeEnd(const Hot& h) {
  SceneObject& o = *h.object;
  switch (h.kind) {
    case TweenKind::Move:
    case TweenKind::Jump:
      o.setPosition(h.v.to);
      break;
    case TweenKind::MoveLocal:
      o.setLocalPosition(h.v.to);
      break;
    case TweenKind::MoveX:
    case TweenKind::MoveY:
    case TweenKind::MoveZ: {
      // The other two axes are read afresh, so tweens on different axes of one object can run
      // together.
      Vec3 p = o.position();
      p[axisOf(h.kind)] = h.v.to.x;
      o.setPosition(p);
      break;
    }
    case TweenKind::Rotate:
    case TweenKind::RotateTo:
    case TweenKind::LookAt:
      o.setRotation(h.q.to);
      break;
    case TweenKind::RotateLocal:
      o.setLocalRotation(h.q.to);
      break;
    case TweenKind::Scale:
      o.setLocalScale(h.v.to);
      break;
    case TweenKind::Interval:
      break;
  }
}

void TweenRunner::fireEvent(uint32_t id) {
  // A copy, since `removeHot` overwrites or drops the record in the array.
  const Hot h = hot_[slots_[id].dense];
  removeHot(id);
  if (h.object) {
    writeEnd(h);
    if (engine_.trace().on()) trace(h, id, "end");
  }
  uint32_t action = kNone, seq = kNone;
  if (slots_[id].extra != kNone) {
    Extra& x = extras_[slots_[id].extra];
    action = x.action;
    seq = x.sequence;
    x.action = kNone;  // run below, after the slot is free for the tweens it starts
  }
  freeSlot(id);
  if (action != kNone) runAction(action);
  // Comes after the end value is written, so the next member reads it as its start: a scale to 1.2
  // followed by one to 1 begins at 1.2.
  if (seq != kNone) nextMember(seq);
}

void TweenRunner::nextMember(uint32_t seq) {
  if (slots_[seq].state != kSequence) return;  // stopped by the action that ran before
  uint32_t m = extra(seq).next;
  if (m == kNone) {
    uint32_t action = extra(seq).action;
    extra(seq).action = kNone;
    // Freed before the action runs, so inside the action the sequence's handle already counts as
    // ended.
    freeSlot(seq);
    if (action != kNone) runAction(action);
    return;
  }
  // With B and C queued, C becomes the first queued and B the playing member. B keeps its link to
  // the sequence, which `fireEvent` needs when B completes.
  extra(seq).next = extra(m).next;
  slots_[seq].dense = m;
  uint32_t index = slots_[m].dense;
  TweenOrder order = pending_[index];
  pending_[index] = TweenOrder{};
  freePending_.push_back(index);
  // `play` counts the object again, so this keeps the count level.
  release(order.target.object);
  extra(m).next = kNone;
  slots_[m].dense = kNone;
  play(m, order);
}

void TweenRunner::runAction(uint32_t index) {
  // Moved out and its entry freed before the call: the action may start tweens with actions of
  // their own, which can reuse the entry or grow the table.
  TweenAction action = std::move(actions_[index].action);
  Component* origin = actions_[index].origin.tryGet();
  // `tryGet` gives null both for an action set without an origin and for one whose origin is gone;
  // this tells them apart. The first still runs.
  bool hadOrigin = actions_[index].reportTo != nullptr;
  const Component* reportTo = actions_[index].reportTo;
  freeAction(index);
  // The script that set it may have gone meanwhile; its action would run on freed state.
  if (hadOrigin && (!origin || origin->removed())) return;
  // A standard exception stops here, so `fireEvent` still goes on to the next member.
  try {
    action();
  } catch (const std::exception& e) {
    engine_.reportError(reportTo, e.what());
  }
}

// Completes nothing: a tween past its time rests at its end until `fireEvent`. The loop holds
// references into `hot_`, so nothing it calls may add or remove records.
void TweenRunner::advance(double clock) {
  for (Hot& h : hot_) {
    // Subtracted in double, so a large clock loses little precision. Started at 10 for 2 s, at
    // clock 10.5 progress is 0.5 * 0.5 = 0.25, and out-quad makes that 0.4375.
    float p = static_cast<float>(clock - h.start) * h.inverseSeconds;
    p = p < 1.0f ? (p > 0.0f ? p : 0.0f) : 1.0f;
    float e = applyEase(h.ease, p);
    SceneObject& o = *h.object;
    switch (h.kind) {
      case TweenKind::Move:
        o.setPosition(h.v.from + (h.v.to - h.v.from) * e);
        break;
      case TweenKind::MoveLocal:
        o.setLocalPosition(h.v.from + (h.v.to - h.v.from) * e);
        break;
      case TweenKind::MoveX:
      case TweenKind::MoveY:
      case TweenKind::MoveZ: {
        Vec3 pos = o.position();
        pos[axisOf(h.kind)] = h.v.from.x + (h.v.to.x - h.v.from.x) * e;
        o.setPosition(pos);
        break;
      }
      case TweenKind::Jump: {
        Vec3 pos = h.v.from + (h.v.to - h.v.from) * e;
        if (h.v.hops > 0) {
          // Hops follow the plain progress, not the eased one, so they take equal times. With 2
          // hops of height 3, p = 0.25 gives q = 0.5 and adds 3 * 4 * 0.25 = 3; at p = 0.5, q is 0
          // and the object is back on the line.
          float hp = p * static_cast<float>(h.v.hops);
          float q = hp - std::floor(hp);
          pos.y += h.v.height * 4.0f * q * (1.0f - q);
        }
        o.setPosition(pos);
        break;
      }
      case TweenKind::Rotate:
      case TweenKind::RotateTo:
      case TweenKind::LookAt:
        o.setRotation(slerp(h.q.from, h.q.to, e));
        break;
      case TweenKind::RotateLocal:
        o.setLocalRotation(slerp(h.q.from, h.q.to, e));
        break;
      case TweenKind::Scale:
        o.setLocalScale(h.v.from + (h.v.to - h.v.from) * e);
        break;
      case TweenKind::Interval:
        break;
    }
  }
}

void TweenRunner::forgetObject(SceneObject& object) {
  // While `endAll` runs, slots can still say queued although `pending_` is already empty, so the
  // scan below would index past its end.
  if (ending_) return;
  // Collected first: ending one may move others in the tables.
  std::vector<uint32_t> ends;
  for (const Hot& h : hot_)
    if (h.object == &object) ends.push_back(h.id);
  for (uint32_t id = 0; id < slots_.size(); ++id)
    if (slots_[id].state == kQueued && pending_[slots_[id].dense].target.object == &object) ends.push_back(id);
  for (uint32_t id : ends) {
    if (slots_[id].state == kFree) continue;  // went with its sequence
    // One member on the object ends the whole sequence, including members on other objects.
    if (uint32_t seq = sequenceOf(id); seq != kNone) endSequenceQuietly(seq);
    else endQuietly(id);
  }
}

void TweenRunner::endAll() {
  ending_ = true;
  // Counts are lowered first, while the records and orders still hold their object pointers.
  for (const Hot& h : hot_) release(h.object);
  for (uint32_t id = 0; id < slots_.size(); ++id)
    if (slots_[id].state == kQueued) release(pending_[slots_[id].dense].target.object);
  hot_.clear();
  pending_.clear();
  freePending_.clear();
  actions_.clear();
  freeActions_.clear();
  extras_.clear();
  freeExtras_.clear();
  for (uint32_t id = 0; id < slots_.size(); ++id) {
    // The side tables are already empty, so `freeSlot` must not follow this index. The slots
    // themselves stay, so their generations go on and old handles remain dead.
    slots_[id].extra = kNone;
    if (slots_[id].state != kFree) freeSlot(id);
  }
  ending_ = false;
}

// Counts reserved capacity, not entries in use. Memory that an action's captures own elsewhere is
// not included.
size_t TweenRunner::memoryBytes() const {
  return hot_.capacity() * sizeof(Hot) + pending_.capacity() * sizeof(TweenOrder) +
         freePending_.capacity() * sizeof(uint32_t) + slots_.capacity() * sizeof(Slot) +
         freeSlots_.capacity() * sizeof(uint32_t) + extras_.capacity() * sizeof(Extra) +
         freeExtras_.capacity() * sizeof(uint32_t) + actions_.capacity() * sizeof(ActionEntry) +
         freeActions_.capacity() * sizeof(uint32_t) + tracedTo_.capacity() * sizeof(Vec3);
}

}  // namespace ts
