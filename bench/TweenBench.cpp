// Tweens running, starting and completing in one scene's pool.
//
// Goals: 10^5 running position tweens cost at most 30 ns each per frame, allocate nothing per
// frame and hold at most 128 bytes each; starting one costs at most 50 ns and allocates
// nothing once the pool is warm; 10^4 completions due in one frame cost at most 100 ns each.
// Allocations are counted by replacing the global operator new (AllocationCounter.h).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/runtime/Engine.h"
#include "engine/tween/TweenRunner.h"

namespace {

using namespace ts;

constexpr double kDt = 1.0 / 60.0;  // s

double nsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
}

// An engine with one scene of n root objects, spread out like a level's props.
struct World {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(EngineOptions{});
  std::vector<SceneObject*> objects;

  explicit World(size_t n) {
    auto scene = std::make_unique<Scene>(*engine, "bench", "", 0);
    objects.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      std::string name = "o";
      name += std::to_string(i);
      SceneObject& o = scene->addRoot(std::move(name));
      o.setLocalPosition(Vec3(static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)));
      objects.push_back(&o);
    }
    engine->bootScene(std::move(scene));
  }
  TweenRunner& tweens() { return engine->scene().tweens(); }
  Tweens starter() { return tweens().by(nullptr); }
};

// n world-position tweens that run for the whole benchmark; each iteration is one frame.
void BM_RunningPositionTweens(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  World w(n);
  long long before = bench::liveBytes;
  Tweens t = w.starter();
  for (size_t i = 0; i < n; ++i) t.move(*w.objects[i], w.objects[i]->position() + Vec3(0, 5, 0), 1e6f);
  const double bytesPerTween = static_cast<double>(bench::liveBytes - before) / static_cast<double>(n);
  for (int warm = 0; warm < 3; ++warm) w.engine->frame(kDt);

  long long allocs = 0;
  double ns = 0.0;
  for (auto _ : state) {
    long long a0 = bench::allocations;
    auto t0 = std::chrono::steady_clock::now();
    w.engine->frame(kDt);
    ns += nsSince(t0);
    allocs += bench::allocations - a0;
  }
  const double tweenFrames = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["ns_per_tween_frame"] = ns / tweenFrames;
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
  state.counters["B_per_tween"] = bytesPerTween;
  if (w.tweens().runningCount() != n) state.SkipWithError("a tween ended");
}
BENCHMARK(BM_RunningPositionTweens)->Arg(1000)->Arg(100000);

// Starting n tweens into a warm pool (the slots, records and timeline entries of an earlier
// round are free again); each iteration starts n, then a frame completes them all.
void BM_StartWarm(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  World w(n);
  Tweens t = w.starter();
  auto round = [&] {
    for (size_t i = 0; i < n; ++i) t.move(*w.objects[i], Vec3(1, 2, 3), 0.01f);
  };
  round();
  w.engine->frame(kDt);

  long long allocs = 0;
  double ns = 0.0;
  for (auto _ : state) {
    long long a0 = bench::allocations;
    auto t0 = std::chrono::steady_clock::now();
    round();
    ns += nsSince(t0);
    allocs += bench::allocations - a0;
    w.engine->frame(kDt);
  }
  const double starts = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["ns_per_start"] = ns / starts;
  state.counters["allocs_per_start"] = static_cast<double>(allocs) / starts;
}
BENCHMARK(BM_StartWarm)->Arg(1000)->Arg(100000);

// n tweens due in the same frame: each writes its end value (and, with `chain`, runs a
// completion action that starts the next tween of its object).
void completions(benchmark::State& state, bool chain) {
  const auto n = static_cast<size_t>(state.range(0));
  World w(n);
  Tweens t = w.starter();
  long long allocs = 0;
  double ns = 0.0;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < n; ++i) {
      Tween tw = t.move(*w.objects[i], Vec3(static_cast<float>(i), 1, 0), 0.1f);
      if (chain) {
        SceneObject* o = w.objects[i];
        TweenRunner* r = &w.tweens();
        tw.onComplete([r, o] { r->by(nullptr).scale(*o, Vec3(2.0f), 0.5f); });
      }
    }
    // Up to the frame before they are due.
    for (int f = 0; f < 5; ++f) w.engine->frame(kDt);
    state.ResumeTiming();
    long long a0 = bench::allocations;
    auto t0 = std::chrono::steady_clock::now();
    w.engine->frame(kDt);  // 6 frames: 0.1 s
    ns += nsSince(t0);
    allocs += bench::allocations - a0;
    state.PauseTiming();
    for (int f = 0; f < 40; ++f) w.engine->frame(kDt);  // the chained ones end too
    frames += 46;
    state.ResumeTiming();
  }
  const double done = static_cast<double>(state.iterations()) * static_cast<double>(n);
  state.counters["ns_per_completion"] = ns / done;
  state.counters["allocs_per_completion"] = static_cast<double>(allocs) / done;
  if (w.tweens().runningCount() != 0) state.SkipWithError("tweens left running");
}
void BM_CompletionsInOneFrame(benchmark::State& state) { completions(state, false); }
void BM_CompletionsStartingTweens(benchmark::State& state) { completions(state, true); }
BENCHMARK(BM_CompletionsInOneFrame)->Arg(10000)->Iterations(20);
BENCHMARK(BM_CompletionsStartingTweens)->Arg(10000)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
