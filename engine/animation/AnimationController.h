#pragma once
// AnimationController: a character's state graph (docs/animation.md), driven by named bool
// parameters, triggers and direct play of a state by name.
//
// Everything but the calls themselves happens in the animation phase of the frame [8], after
// the timed steps, for each enabled controller on an active object in the order the
// controllers were attached:
//   1. a state requested by play() is entered; otherwise the first transition whose
//      conditions hold is taken (any-state transitions first, never to the current state;
//      then the current state's, in order). A trigger is consumed by the transition that
//      takes it. A state left by exit time is entered at the nominal moment it ended, so
//      chains of such states keep their timing at any frame rate.
//   2. entering a state traces "state", calls its state callbacks, then its events at 0 s;
//   3. events whose time the state has passed since the last phase are called, in order
//      (again on every loop of a looping state);
//   4. the current state's clip writes local placements and active flags.
// play() is traced at once ("play"); currentState() names the new state from its entry on.
// A run-time error in a callback or an event is logged and the rest go on.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationGraph.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class AnimationController : public Component {
 public:
  std::vector<BoolParameter> bools;   // bool parameters (false at first unless given)
  std::vector<std::string> triggers;  // trigger parameters
  // The state entered in the first animation phase (empty: none).
  std::string entry;
  std::vector<AnimationState> states;
  std::vector<AnimationTransition> anyState;

  // Requests a state; entered in the next animation phase (again if it is current). A name
  // the graph does not have is reported and not entered; a controller without states
  // enters any name.
  void play(std::string_view state);
  // Traced as "bool" when the value changes. Parameters the graph does not declare are
  // reported once (a controller that declares none takes any name quietly).
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  // Stays set until a transition takes it or it is reset. Traced as "trigger".
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool triggerSet(std::string_view name) const;

  // The state entered last ("" before any).
  const std::string& currentState() const { return currentName_; }
  // Scaled seconds since the current state was entered (its nominal entry).
  double stateTime() const;
  // The current state of the graph, or nullptr (none yet, or a controller without states).
  const AnimationState* current() const { return current_ >= 0 ? &states[current_] : nullptr; }
  int stateIndex(std::string_view name) const;

  // Animation phase.
  void update();
  void onAttach() override;
  void onDetach() override;
  static void describe(ClassBinder<AnimationController>& d);
  // Load-time check of the graph as a whole (names, targets, times).
  void checkGraph(LoadContext& ctx);

 private:
  struct Parameter {
    std::string name;
    bool trigger = false;
    bool value = false;
  };
  struct Problem {
    const char* field;
    std::string message;
  };

  // Resolves names, clip targets and callbacks; collects what does not fit.
  void compile(std::vector<Problem>& problems);
  void compileTransition(AnimationTransition& t, const std::string& where, const char* field,
                         std::vector<Problem>& problems);
  void ensureCompiled();
  Parameter* parameter(std::string_view name, bool trigger);
  const Parameter* findParameter(std::string_view name) const;
  const AnimationTransition* ready(double now) const;
  bool holds(const AnimationTransition& t, double time) const;
  void enter(int index, const std::string& name, double at);
  void runEvents(double upTo);
  void applyClip(double now) const;

  std::vector<Parameter> parameters_;
  bool compiled_ = false;
  int current_ = -1;
  std::string currentName_;
  std::string requested_;
  bool hasRequest_ = false;
  bool entered_ = false;
  double enteredAt_ = 0.0;  // timeline seconds
  double eventsUpTo_ = -1.0;  // state time up to which events have run
  double lastPhase_ = -1.0;   // timeline seconds of the last animation phase
};

}  // namespace ts
