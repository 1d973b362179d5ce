/*
 * Runs an object's animation state graph: parameters and play requests come in from outside, and
 * each update turns them into state changes, event calls and clip poses. Setters and play only
 * record what is wanted; update acts on it later. Before the graph is used, compile resolves
 * state, parameter and target names to indices and references and collects problems, which go to
 * the load context or the log. Within update the order is fixed: the state being left runs its
 * events up to the moment of the change, the new state is entered, its own events run, and the
 * clip is applied last. Hooks and events may remove the controller, so removed() is checked after
 * them.
 */
#include "engine/animation/AnimationController.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

// Times in scene data are floats (0.3f is 0.3 + 1.2e-8): a moment within a microsecond of
// the clock has come, as for the scheduler's waits.
constexpr double kDue = 1e-6;
// Exit-time states of zero length could otherwise hand over to each other for ever.
constexpr int kMostEntriesPerPhase = 64;
// A looping state's events over at most this many loops in one phase (a very long frame).
constexpr long kMostLoopsPerPhase = 1000;

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

// Returns the first match, or -1 for an unknown name; callers treat a negative index as "no state
// in the graph".
int AnimationController::stateIndex(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const AnimationController::Parameter* AnimationController::findParameter(std::string_view name) const {
  for (const Parameter& p : parameters_)
    if (p.name == name) return &p;
  return nullptr;
}

// Matches name and kind together. The returned pointer is into parameters_, so it holds only until
// the next parameter is added.
AnimationController::Parameter* AnimationController::parameter(std::string_view name, bool trigger) {
  ensureCompiled();
  for (Parameter& p : parameters_)
    if (p.name == name && p.trigger == trigger) return &p;
  // A graph that declares no parameters at all takes new names silently.
  if (!bools.empty() || !triggers.empty())
    Log::warning("AnimationController on " + object().path() + ": no " + (trigger ? "trigger" : "bool") +
                 " parameter '" + std::string(name) + "'");
  // Reported once: from now on the name is known.
  parameters_.push_back({std::string(name), trigger, false});
  return &parameters_.back();
}

// Only records the request, and a later call before the next update replaces it. Without any
// states every name is accepted, so a controller can serve just to keep the name and time of what
// was played.
void AnimationController::play(std::string_view state) {
  const bool known = states.empty() || stateIndex(state) >= 0;
  if (!known)
    Log::warning("AnimationController on " + object().path() + ": no state '" + std::string(state) + "'");
  if (engine().trace().on())
    engine().trace().event("play").str("obj", object().path()).str("name", state);
  if (!known) return;
  requested_ = std::string(state);
  hasRequest_ = true;
}

void AnimationController::setBool(std::string_view name, bool value) {
  Parameter* p = parameter(name, false);
  if (p->value == value) return;  // parameters start false; no change to report
  p->value = value;
  if (engine().trace().on())
    engine().trace().event("bool").str("obj", object().path()).str("name", name).flag("on", value);
}

bool AnimationController::getBool(std::string_view name) const {
  // The graph is resolved at its first use; a bool that starts true reads true before that.
  const_cast<AnimationController*>(this)->ensureCompiled();
  for (const Parameter& p : parameters_)
    if (p.name == name && !p.trigger) return p.value;
  // Unlike setBool, asking for an unknown name neither adds it nor warns.
  return false;
}

// The trigger stays set over any number of updates until a transition that names it is taken or
// resetTrigger clears it.
void AnimationController::setTrigger(std::string_view name) {
  parameter(name, true)->value = true;
  if (engine().trace().on())
    engine().trace().event("trigger").str("obj", object().path()).str("name", name);
}

void AnimationController::resetTrigger(std::string_view name) {
  for (Parameter& p : parameters_)
    if (p.name == name && p.trigger) p.value = false;
}

bool AnimationController::triggerSet(std::string_view name) const {
  const_cast<AnimationController*>(this)->ensureCompiled();
  for (const Parameter& p : parameters_)
    if (p.name == name && p.trigger) return p.value;
  return false;
}

double AnimationController::stateTime() const {
  // Tests the name and not the index, so time also counts for a played name in a graph without
  // states.
  return currentName_.empty() ? 0.0 : engine().timeline() - enteredAt_;
}

// --- the graph as a whole

void AnimationController::ensureCompiled() {
  if (compiled_) return;
  std::vector<Problem> problems;
  compile(problems);
  for (const Problem& p : problems) Log::error(path() + "." + p.field + ": " + p.message);
}

void AnimationController::checkGraph(LoadContext& ctx) {
  std::vector<Problem> problems;
  compile(problems);
  for (const Problem& p : problems) ctx.fieldError(p.field, p.message);
}

// Can run again: whatever it derives is cleared first. Problems do not stop it, and the flag is
// set regardless, so ensureCompiled does not log them again on each use.
void AnimationController::compile(std::vector<Problem>& problems) {
  compiled_ = true;
  parameters_.clear();
  // Bools and triggers share one set of names; on a clash the first declaration stays, and bools
  // are declared first. This has to come before the transitions, which look their parameters up
  // here.
  auto declare = [&](const std::string& name, bool trigger, bool value) {
    if (findParameter(name))
      problems.push_back({trigger ? "triggers" : "bools", quoted(name) + " is declared twice"});
    else
      parameters_.push_back({name, trigger, value});
  };
  for (const BoolParameter& b : bools) declare(b.name, false, b.value);
  for (const std::string& name : triggers) declare(name, true, false);

  for (size_t i = 0; i < states.size(); ++i) {
    AnimationState& s = states[i];
    const std::string where = "state " + quoted(s.name);
    for (size_t j = 0; j < i; ++j)
      if (states[j].name == s.name && !s.name.empty())
        problems.push_back({"states", "two states are named " + quoted(s.name)});
    // Written as a negated comparison so that NaN is reported too; the time checks below do the
    // same.
    if (!(s.length >= 0.0f)) problems.push_back({"states", where + ": length must be at least 0 seconds"});
  }
  for (size_t i = 0; i < states.size(); ++i) {
    AnimationState& s = states[i];
    const std::string where = "state " + quoted(s.name);
    for (size_t t = 0; t < s.transitions.size(); ++t)
      compileTransition(s.transitions[t], where + ": transition " + std::to_string(t), "states", problems);
    for (const auto& cb : s.callbacks)
      if (cb) cb->bindPart(nullptr, &object());
    // runEvents calls events in list order, so they must be sorted by time; the stable sort keeps
    // events at the same time in their written order.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (const AnimationEvent& e : s.events)
      if (!(e.time >= 0.0f && e.time <= s.length))
        problems.push_back({"states", where + ": event " + quoted(e.call.text) + " at " + std::to_string(e.time) +
                                          " s is outside the state's length (0 to " + std::to_string(s.length) +
                                          " s)"});
    for (ClipTrack& track : s.clip) {
      const std::string trackWhere = where + ": clip track " + quoted(track.target);
      SceneObject* target = track.target.empty() ? &object() : object().find(track.target);
      if (!target)
        problems.push_back({"states", trackWhere + ": no object " + quoted(track.target) + " below " +
                                          quoted(object().path())});
      track.object = target ? Ref<SceneObject>(target) : Ref<SceneObject>();
      track.object.setLabel("clip target");
      auto checkTimes = [&](const char* kind, auto& keys) {
        for (size_t k = 0; k < keys.size(); ++k) {
          // Equal times are allowed. Only the first fault of each kind of key is reported, then
          // the next kind is checked.
          if (k && keys[k].time < keys[k - 1].time) {
            problems.push_back({"states", trackWhere + ": " + kind + ": key times must not decrease (key " +
                                              std::to_string(k) + ")"});
            return;
          }
          if (!(keys[k].time >= 0.0f && keys[k].time <= s.length)) {
            problems.push_back({"states", trackWhere + ": " + kind + ": key " + std::to_string(k) + " at " +
                                              std::to_string(keys[k].time) +
                                              " s is outside the state's length (0 to " +
                                              std::to_string(s.length) + " s)"});
            return;
          }
        }
      };
      checkTimes("position", track.position);
      checkTimes("rotation", track.rotation);
      checkTimes("scale", track.scale);
      checkTimes("active", track.active);
      if (track.position.empty() && track.rotation.empty() && track.scale.empty() && track.active.empty())
        problems.push_back({"states", trackWhere + ": a track needs position, rotation, scale or active keys"});
      // Converted once here rather than per frame; entry k belongs to rotation key k.
      track.rotations.clear();
      for (const VectorKey& k : track.rotation) track.rotations.push_back(eulerToQuat(k.value));
    }
  }
  for (size_t t = 0; t < anyState.size(); ++t)
    compileTransition(anyState[t], "transition " + std::to_string(t), "anyState", problems);
  if (!entry.empty() && !states.empty() && stateIndex(entry) < 0)
    problems.push_back({"entry", "unknown state " + quoted(entry)});
}

void AnimationController::compileTransition(AnimationTransition& t, const std::string& where, const char* field,
                                            std::vector<Problem>& problems) {
  t.target = stateIndex(t.to);
  if (t.target < 0) problems.push_back({field, where + ": transition to nowhere: unknown state " + quoted(t.to)});
  // Conditions keep an index and the value needed: "!open" becomes the index of "open" with false.
  // Indices stay right when parameter() appends to the vector later, where pointers could dangle.
  t.conditions.clear();
  for (const std::string& w : t.when) {
    const bool negated = !w.empty() && w[0] == '!';
    std::string_view name = std::string_view(w).substr(negated ? 1 : 0);
    const Parameter* p = findParameter(name);
    if (!p || p->trigger)
      problems.push_back({field, where + ": bool " + quoted(name) + " is used but never declared in \"bools\""});
    else
      t.conditions.emplace_back(static_cast<int>(p - parameters_.data()), !negated);
  }
  t.triggerIndex = -1;
  if (!t.trigger.empty()) {
    const Parameter* p = findParameter(t.trigger);
    if (!p || !p->trigger)
      problems.push_back(
          {field, where + ": trigger " + quoted(t.trigger) + " is used but never declared in \"triggers\""});
    else
      t.triggerIndex = static_cast<int>(p - parameters_.data());
  }
  if (t.exitTime && !(*t.exitTime >= 0.0f))
    problems.push_back({field, where + ": exitTime must be at least 0 (a fraction of the state's length)"});
  // With none of the three, nothing would hold the transition back and it would be taken at once.
  if (t.when.empty() && t.trigger.empty() && !t.exitTime)
    problems.push_back({field, where + ": a transition needs \"when\", a \"trigger\" or an \"exitTime\""});
}

// --- the animation phase

bool AnimationController::holds(const AnimationTransition& t, double time) const {
  for (const auto& [index, value] : t.conditions)
    if (parameters_[index].value != value) return false;
  if (t.triggerIndex >= 0 && !parameters_[t.triggerIndex].value) return false;
  // exitTime is a fraction of the state's length: 0.5 of a 2 s state holds from 1 s on, and 1.5
  // from 3 s. Without a current state there is nothing to measure, so it does not hold.
  if (t.exitTime) {
    if (current_ < 0) return false;
    if (time + kDue < static_cast<double>(*t.exitTime) * states[current_].length) return false;
  }
  return true;
}

// Transitions from any state come first, then the current state's own, each in written order. The
// first kind skips the current state, or a bool left true would re-enter it every time; a state's
// own transition may lead back to itself. Nothing is consumed here: update clears the trigger.
const AnimationTransition* AnimationController::ready(double now) const {
  const double time = now - enteredAt_;
  for (const AnimationTransition& t : anyState)
    if (t.target >= 0 && t.target != current_ && holds(t, time)) return &t;
  if (current_ < 0) return nullptr;
  for (const AnimationTransition& t : states[current_].transitions)
    if (t.target >= 0 && holds(t, time)) return &t;
  return nullptr;
}

void AnimationController::enter(int index, const std::string& name, double at) {
  current_ = index;
  currentName_ = name;
  enteredAt_ = at;
  // Below zero, so that an event at time 0 still lies after the start of the first window.
  eventsUpTo_ = -1.0;
  if (engine().trace().on())
    engine().trace().event("state").str("obj", object().path()).str("name", currentName_);
  if (index < 0) return;
  for (const auto& cb : states[index].callbacks) {
    if (!cb || !cb->enabled()) continue;
    StateCallback& callback = *cb;
    engine().callHook(callback, [&] { callback.onStateEnter(*this); });
    if (removed()) return;
  }
}

void AnimationController::runEvents(double upTo) {
  if (current_ < 0) return;
  const AnimationState& s = states[current_];
  const double from = eventsUpTo_;
  const double to = upTo + kDue;
  if (to <= from) return;
  eventsUpTo_ = to;
  if (s.events.empty()) return;
  auto call = [&](const AnimationEvent& e) {
    // A throwing event is reported and the ones after it still run.
    try {
      e.call.call();
    } catch (const std::exception& ex) {
      engine().reportError(this, (e.call.text + ": " + ex.what()).c_str());
    }
  };
  const double length = s.length;
  if (!s.loop || length <= 0.0) {
    for (const AnimationEvent& e : s.events)
      if (e.time > from && e.time <= to && !removed()) call(e);
    return;
  }
  // Example: length 2, an event at 0.5, window 1.9 to 4.6. Loops 0 to 2 give 0.5, 2.5 and 4.5, and
  // the last two are called. Since eventsUpTo_ has already moved on, loops cut off by the limit
  // are dropped, not made up later.
  const long first = from < 0.0 ? 0 : static_cast<long>(std::floor(from / length));
  const long last = std::min(static_cast<long>(std::floor(to / length)), first + kMostLoopsPerPhase);
  for (long loop = first; loop <= last; ++loop)
    for (const AnimationEvent& e : s.events) {
      const double at = static_cast<double>(loop) * length + e.time;
      if (at > from && at <= to && !removed()) call(e);
    }
}

// Needs a current state. At 5 s a 2 s clip shows its pose at 1 s when looping, otherwise it holds
// the one at 2 s.
void AnimationController::applyClip(double now) const {
  const AnimationState& s = states[current_];
  if (s.clip.empty()) return;
  double time = std::max(0.0, now - enteredAt_);
  if (s.loop && s.length > 0.0f) time = std::fmod(time, static_cast<double>(s.length));
  else time = std::min(time, static_cast<double>(s.length));
  for (const ClipTrack& track : s.clip) track.apply(static_cast<float>(time));
}

void AnimationController::update() {
  // State time is read from the engine's timeline, so it is not paused here: the next active
  // update covers the whole gap, events included.
  if (!object().activeInHierarchy() || !enabled()) return;
  ensureCompiled();
  const double now = engine().timeline();
  if (!entered_) {
    entered_ = true;
    // The entry state is requested once only, and a play made before the first update wins over
    // it.
    if (!entry.empty() && !hasRequest_) {
      requested_ = entry;
      hasRequest_ = true;
    }
  }
  if (hasRequest_) {
    hasRequest_ = false;
    // Moved out, with the flag already cleared, because events and onStateEnter may call play;
    // that new request then waits for the next update.
    const std::string name = std::move(requested_);
    requested_.clear();
    runEvents(now - enteredAt_);  // the state being left ran until now
    if (removed()) return;
    enter(stateIndex(name), name, now);
  } else {
    for (int hop = 0; hop < kMostEntriesPerPhase; ++hop) {
      const AnimationTransition* t = ready(now);
      if (!t) break;
      // A state that ended by exit time within this frame hands over at the moment it ended.
      double at = now;
      // Example: a 0.25 s state entered at 1.00 with exitTime 1, last phase 1.20, now 1.30. The
      // next state is entered at 1.25 and is already 0.05 s old, so it may end in this phase too.
      // If the exit moment passed before the last phase, the transition was waiting for something
      // else and happens now.
      if (t->exitTime && current_ >= 0) {
        const double exitAt = enteredAt_ + static_cast<double>(*t->exitTime) * states[current_].length;
        if (exitAt > lastPhase_ && exitAt < now) at = exitAt;
      }
      // Cleared before events and hooks run, so a trigger they set again survives for a later
      // transition. Other triggers stay set.
      if (t->triggerIndex >= 0) parameters_[t->triggerIndex].value = false;
      runEvents(at - enteredAt_);
      if (removed()) return;
      enter(t->target, states[t->target].name, at);
      // Only a change dated before now can be followed by another. A zero-length state entered at
      // now therefore lasts until the next update.
      if (removed() || at == now) break;
    }
  }
  if (current_ >= 0 && !removed()) {
    runEvents(now - enteredAt_);
    if (!removed()) applyClip(now);
  }
  lastPhase_ = now;
}

// The scene's list holds this pointer, so onDetach has to take it out again.
void AnimationController::onAttach() { scene().animators.push(this); }

void AnimationController::onDetach() { scene().animators.remove(this); }

// Every field may be left out; the check compiles the graph, so its problems are reported against
// the fields of the scene data.
void AnimationController::describe(ClassBinder<AnimationController>& d) {
  d.field("bools", &AnimationController::bools).optional()
      .field("triggers", &AnimationController::triggers).optional()
      .field("entry", &AnimationController::entry).optional()
      .field("states", &AnimationController::states).optional()
      .field("anyState", &AnimationController::anyState).optional()
      .check(&AnimationController::checkGraph);
}
TAPSTORY_CLASS(AnimationController)

}  // namespace ts
