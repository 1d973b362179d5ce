// The headless game playing a replay from boot to its end at the replay's frame time, with no
// trace sink: how fast simulated play runs. `demo` is the chat levels' demo
// (assets/replays/chat-levels.json); `whole_game` the playthrough of every scene of the build
// (assets/replays/playthrough.json), whose figure to beat is 2,000 times real time.
//
// One iteration is one whole run. The time is that of the frames (scene loads on Continue
// and Retry included); the boot is timed apart. Steady-state frames are those that neither
// load a scene nor apply a replay step: a level simply running. Allocations are counted by
// replacing the global operator new (AllocationCounter.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/trace/Replay.h"


namespace {


// TAPSTORY_SOURCE_DIR in the environment overrides the checkout the bench was built from.
std::string sourcePath(const std::string& relative) {
  const char* env = std::getenv("TAPSTORY_SOURCE_DIR");
  return std::string(env && *env ? env : TAPSTORY_SOURCE_DIR) + "/" + relative;
}

// A run that logs a warning or an error is not the demo playing through.
class ProblemCount : public ts::LogSink {
 public:
  ProblemCount() { ts::Log::addSink(this); }
  ~ProblemCount() override { ts::Log::removeSink(this); }
  ProblemCount(const ProblemCount&) = delete;
  ProblemCount& operator=(const ProblemCount&) = delete;
  void write(ts::LogLevel level, std::string_view message) override {
    if (level == ts::LogLevel::Info) return;
    if (count++ == 0) first = message;
  }
  int count = 0;
  std::string first;
};

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_Playthrough(benchmark::State& state, const char* replayFile) {
  std::vector<std::string> build;
  ts::Replay replay;
  try {
    build = ts::SceneManager::readBuildFile(sourcePath("assets/build.json"));
    replay = ts::Replay::load(sourcePath(replayFile));
  } catch (const ts::LoadError& e) {
    state.SkipWithError(e.messages().front().c_str());
    return;
  } catch (const ts::InputError& e) {
    state.SkipWithError(e.what());
    return;
  }
  // As the headless runner: to `until`, else a little past the last step.
  if (!replay.until && replay.steps.empty()) {
    state.SkipWithError("the replay has no end: no until and no steps");
    return;
  }
  const double until = replay.until ? *replay.until : replay.steps.back().at + 5.0;
  const double kDt = replay.dt.value_or(1.0 / 60.0);  // s
  const auto frames = static_cast<long long>(std::ceil(until / kDt - 1e-9));

  ProblemCount problems;
  double bootSeconds = 0.0, playSeconds = 0.0, loadSeconds = 0.0, steadySeconds = 0.0;
  long long allAllocs = 0, steadyAllocs = 0, steadyFrames = 0, steadyMax = 0, loads = 0;
  for (auto _ : state) {
    ts::EngineOptions options;
    options.build = build;
    options.store = ts::ProgressStore::inMemory();
    options.seed = replay.seed.value_or(1);
    for (const auto& [key, value] : replay.store) options.store->setInt(key, value);
    options.store->commit();
    auto engine = std::make_unique<ts::Engine>(std::move(options));
    ts::ReplayPlayer player(replay);
    engine->setInputSource(&player);

    auto t0 = std::chrono::steady_clock::now();
    engine->boot(0);
    bootSeconds += secondsSince(t0);

    size_t step = 0;
    // One clock read a frame: each frame's time runs from the previous reading.
    auto last = std::chrono::steady_clock::now();
    const auto start = last;
    for (long long f = 0; f < frames && !player.failed(); ++f) {
      const ts::Scene* before = &engine->scene();
      const long long a0 = bench::allocations;
      engine->frame(kDt);
      const long long a = bench::allocations - a0;
      allAllocs += a;
      // The player's own rule for which steps a frame applies.
      bool input = false;
      while (step < replay.steps.size() && replay.steps[step].at <= engine->realTime() + 1e-9) {
        ++step;
        input = true;
      }
      const auto now = std::chrono::steady_clock::now();
      const double fs = std::chrono::duration<double>(now - last).count();
      last = now;
      // The next scene is built while the old one lives, so a load always changes the address.
      if (&engine->scene() != before) {
        ++loads;
        loadSeconds += fs;
      } else if (!input) {
        ++steadyFrames;
        steadySeconds += fs;
        steadyAllocs += a;
        steadyMax = std::max(steadyMax, a);
      }
    }
    const double s = secondsSince(start);
    state.SetIterationTime(s);
    playSeconds += s;

    if (player.failed() || !player.finished() || problems.count > 0) {
      std::string why = player.failed()      ? player.failure()
                        : problems.count > 0 ? "the run logged: " + problems.first
                                             : std::string("the run ended before the last replay step");
      state.SkipWithError(why.c_str());
      break;
    }
    engine.reset();
  }
  const double iters = static_cast<double>(state.iterations());
  const double allFrames = iters * static_cast<double>(frames);
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["frames_per_s"] = allFrames / playSeconds;
  state.counters["us_per_frame"] = playSeconds * 1e6 / allFrames;
  state.counters["x_real_time"] = iters * static_cast<double>(frames) * kDt / playSeconds;
  state.counters["boot_ms"] = bootSeconds * 1e3 / iters;
  state.counters["loads"] = static_cast<double>(loads) / iters;
  state.counters["load_frame_ms"] = loads ? loadSeconds * 1e3 / static_cast<double>(loads) : 0.0;
  state.counters["steady_us_per_frame"] =
      steadyFrames ? steadySeconds * 1e6 / static_cast<double>(steadyFrames) : 0.0;
  state.counters["allocs_per_frame"] = static_cast<double>(allAllocs) / allFrames;
  state.counters["steady_allocs_per_frame"] =
      steadyFrames ? static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames) : 0.0;
  state.counters["steady_allocs_max"] = static_cast<double>(steadyMax);
}
BENCHMARK_CAPTURE(BM_Playthrough, demo, "assets/replays/chat-levels.json")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Playthrough, whole_game, "assets/replays/playthrough.json")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
