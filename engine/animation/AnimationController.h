#pragma once
// AnimationController: a character's state machine, driven by named bool parameters,
// triggers and direct play of a state by name.
//
// play() is traced at once ("play"); the state is entered in the animation phase of the
// frame ("state"), after the timed steps, so currentState() names the new state from then on.
// Transitions, state callbacks and animation events attach here without changing callers.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class AnimationController : public Component {
 public:
  // The states of the graph; when listed, playing another name is reported.
  std::vector<std::string> states;
  // The state entered when the scene starts (empty: none).
  std::string entry;

  void play(std::string_view state);
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool triggerSet(std::string_view name) const;
  // The state entered last ("" before any).
  const std::string& currentState() const { return current_; }

  // Animation phase: enters the requested state.
  void update();
  void onAttach() override;
  void onDetach() override;
  static void describe(ClassBinder<AnimationController>& d);

 private:
  std::string current_;
  std::string requested_;
  bool hasRequest_ = false;
  bool entered_ = false;
  std::map<std::string, bool, std::less<>> bools_;
  std::set<std::string, std::less<>> triggers_;
};

}  // namespace ts
