#pragma once
// Session: one run of the game as the command line sets it up — the build checked, the
// replay read, the store opened (and seeded from the replay), the trace and the timeline
// attached, the engine booted at its first scene — and, when the run ends, the replay's
// verdict and the dump. The headless runner and the window both run one.
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "app/Headless.h"
#include "engine/runtime/Engine.h"
#include "engine/trace/Replay.h"

namespace ts {

// "tapstory: <message>" on stderr, one line whatever the message holds (its control
// characters escaped).
void printProblem(std::string_view message);

class Session {
 public:
  // Prints one line per problem on stderr and gives the exit code (2) instead of a session
  // when the input is bad. `checks` runs before the engine boots: more bad-input tests
  // (e.g. output files); it throws InputError.
  static std::unique_ptr<Session> open(const RunOptions& options, int& exitCode,
                                       void (*checks)(const RunOptions&) = nullptr);
  ~Session();

  Engine& engine() { return *engine_; }
  ReplayPlayer* player() { return player_.get(); }
  double dt() const { return dt_; }
  // Frames of dt until the run's end (--until, the replay's, or the default).
  long long frames() const { return frames_; }
  std::optional<double> until() const { return until_; }

  // After each frame: traces the watched poses. False when a replay step failed (reported).
  bool afterFrame();
  // Ends the run: reports replay steps left over, writes the dump; the exit code.
  int finish(int code);

 private:
  Session() = default;
  const RunOptions* options_ = nullptr;
  std::unique_ptr<ConsoleLogSink> console_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ReplayPlayer> player_;
  std::unique_ptr<FileTraceSink> traceFile_;
  std::unique_ptr<TraceSink> timeline_;
  double dt_ = 1.0 / 60.0;
  std::optional<double> until_;
  long long frames_ = 0;
};

}  // namespace ts
