#pragma once
// Replay: a JSON file of timed input steps, applied in the input phase of the first frame
// whose real time is >= the step's `at`.
//
//   {"dt": 0.0166667, "seed": 1, "store": {"ScNo": 4}, "until": 40,
//    "steps": [{"at": 2.0, "press": "Canvas/Win/Continue"}, ...]}
//
// Actions: press (an overlay button, active in the hierarchy), call (a bound operation),
// key, tap (an active object with an enabled collider), tapAt, pointer, stick. A call may
// carry "args": [...] for an operation that takes arguments. A step that cannot apply fails
// the run (exit 1) with a line naming the file and the step.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace ts {

struct ReplayStep {
  enum class Kind { Press, Call, Key, Tap, TapAt, Pointer, Stick };
  double at = 0.0;
  Kind kind = Kind::Press;
  std::string text;  // path, operation or key name; "down"/"up"/"move" for pointer
  Vec2 point{0.0f};  // tapAt, pointer position, stick axes
  int button = 0;
  int index = 0;  // position in the file, for messages
  std::string args;  // a call's arguments as JSON ("[...]"), "" when none
};

struct Replay {
  std::optional<double> dt;
  std::optional<uint64_t> seed;
  std::optional<double> until;
  std::map<std::string, int32_t> store;
  std::vector<ReplayStep> steps;
  std::string file;  // names the replay in messages

  // Throws LoadError with every problem of the file, one line each ("file: steps[3]: ...").
  static Replay parse(const std::string& text, const std::string& file);
  static Replay load(const std::string& file);
};

class ReplayPlayer : public InputSource {
 public:
  explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}
  void apply(Engine& engine) override;

  bool failed() const { return !failure_.empty(); }
  const std::string& failure() const { return failure_; }
  bool finished() const { return next_ >= replay_.steps.size(); }

 private:
  void applyStep(Engine& engine, const ReplayStep& step);
  Replay replay_;
  size_t next_ = 0;
  std::string failure_;
  bool warnedStick_ = false;
};

}  // namespace ts
