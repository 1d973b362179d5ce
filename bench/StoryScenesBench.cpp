// The gameplay work of a frame in each story scene: the headless engine playing the scene's
// replay (assets/replays/story-*.json) at 60 frames a second, with no trace sink. Only the
// frames in which the story scene is current count, its own load frame and the frame that
// loads the next scene left out: scripts, timed steps, tweens, animation graphs and physics,
// no rendering.
//
// Counters: us_per_frame (mean), p99_us (99th percentile of single frames), max_us, and
// allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/runtime/Engine.h"
#include "engine/trace/Replay.h"

namespace {

constexpr double kDt = 1.0 / 60.0;  // s

std::string sourcePath(const std::string& relative) {
  const char* env = std::getenv("TAPSTORY_SOURCE_DIR");
  return std::string(env && *env ? env : TAPSTORY_SOURCE_DIR) + "/" + relative;
}

void BM_StoryScene(benchmark::State& state, const char* name) {
  std::vector<std::string> build;
  ts::Replay replay;
  try {
    build = ts::SceneManager::readBuildFile(sourcePath("assets/build.json"));
    replay = ts::Replay::load(sourcePath(std::string("assets/replays/story-") + name + ".json"));
  } catch (const ts::LoadError& e) {
    state.SkipWithError(e.messages().front().c_str());
    return;
  } catch (const ts::InputError& e) {
    state.SkipWithError(e.what());
    return;
  }
  const int storyIndex = replay.store.count("ScNo") ? replay.store.at("ScNo") : -1;
  const auto frames = static_cast<long long>(std::ceil(replay.until.value_or(10) / kDt - 1e-9));

  std::vector<double> times;  // seconds of each counted frame, all iterations
  long long allocs = 0;
  for (auto _ : state) {
    ts::EngineOptions options;
    options.build = build;
    options.store = ts::ProgressStore::inMemory();
    for (const auto& [key, value] : replay.store) options.store->setInt(key, value);
    options.store->commit();
    auto engine = std::make_unique<ts::Engine>(std::move(options));
    ts::ReplayPlayer player(replay);
    engine->setInputSource(&player);
    engine->boot(0);
    double seconds = 0;
    for (long long f = 0; f < frames && !player.failed(); ++f) {
      const ts::Scene* before = &engine->scene();
      const bool counted = before->index() == storyIndex;
      const long long a0 = bench::allocations;
      const auto t0 = std::chrono::steady_clock::now();
      engine->frame(kDt);
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      // A frame that loads a scene builds the next one: not the scene's own work.
      if (!counted || &engine->scene() != before) continue;
      times.push_back(s);
      seconds += s;
      allocs += bench::allocations - a0;
    }
    state.SetIterationTime(seconds);
    if (player.failed()) {
      state.SkipWithError(player.failure().c_str());
      break;
    }
  }
  if (times.empty()) return;
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double t : times) sum += t;
  const auto n = static_cast<double>(times.size());
  state.counters["frames"] = n / static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = sum * 1e6 / n;
  state.counters["p99_us"] = sorted[static_cast<size_t>(0.99 * (n - 1))] * 1e6;
  state.counters["max_us"] = sorted.back() * 1e6;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / n;
}

BENCHMARK_CAPTURE(BM_StoryScene, house, "house")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, window, "window")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, window_transition, "window-transition")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, sofa, "sofa")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, car, "car")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, front_door, "front-door")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StoryScene, end, "end")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
