// Destroying copies of a template, and the endless spawner's pattern of copies.
//
// Goals: a destroy (marking it, and its share of the end of the frame that frees it) costs at
// most 0.3 µs, flat from 10^2 to 10^6 live copies, whether the copies are roots or children
// of one parent; a frame of the spawner's pattern (one copy made, the oldest destroyed) has a
// flat frame time over 10^5 frames.
//
// The copies carry a script (with frame hooks), an AnimationController (so the scene's list
// of animators takes part) and a ScreenRect. Each timed batch destroys the oldest copies and
// ends the frame; the copies that replace them are made outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/animation/AnimationController.h"
#include "engine/data/SceneLoader.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneScript.h"

namespace {

const bool kCountingOff = (bench::counting = false, true);

class BenchCopy : public ts::SceneScript {
 public:
  int32_t frames = 0;
  void onFrame() override { ++frames; }
  static void describe(ts::ClassBinder<BenchCopy>& d) { d.field("frames", &BenchCopy::frames).optional(); }
};

// The endless spawner: one copy per frame; beyond `keep` live copies the oldest goes.
class BenchSpawner : public ts::SceneScript {
 public:
  ts::TemplateRef item;
  ts::Ref<ts::SceneObject> parent;
  int32_t keep = 1000;

  void onFrame() override {
    ts::SceneObject* under = parent.tryGet();
    live_.push_back(&scene().instantiate(item, ts::Vec3(0.0f), ts::Quat(1, 0, 0, 0), under));
    if (static_cast<int32_t>(live_.size()) > keep) {
      scene().destroy(*live_.front());
      live_.pop_front();
    }
  }
  static void describe(ts::ClassBinder<BenchSpawner>& d) {
    d.field("item", &BenchSpawner::item)
        .field("parent", &BenchSpawner::parent).optional()
        .field("keep", &BenchSpawner::keep).optional();
  }

 private:
  std::deque<ts::SceneObject*> live_;
};

}  // namespace

TAPSTORY_CLASS(BenchCopy)
TAPSTORY_CLASS(BenchSpawner)

namespace {

const char* const kTemplate = R"({"name": "Copy", "components": [
    {"type": "BenchCopy"},
    {"type": "AnimationController", "states": ["Idle"], "entry": "Idle"},
    {"type": "ScreenRect", "position": [540, 960], "size": [100, 100]}]})";

std::string sceneText(const std::string& spawner) {
  return std::string(R"({"scene": "destroy", "objects": [{"name": "Pool"}, {"name": "Level", "components": [)") +
         spawner + "]}], \"templates\": [" + kTemplate + "]}";
}

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Keeps n copies live; each iteration destroys the `batch` oldest and ends the frame.
void destroyCopies(benchmark::State& state, bool underOneParent) {
  const auto n = static_cast<size_t>(state.range(0));
  const size_t batch = std::min<size_t>(n, 1000);
  ts::Engine engine{ts::EngineOptions{}};
  engine.bootScene(ts::SceneLoader::load(engine, "destroy.json", sceneText(""), 0));
  ts::Scene& scene = engine.scene();
  ts::TemplateRef copy{scene.templates.at("Copy")};
  ts::SceneObject* pool = underOneParent ? scene.find("Pool") : nullptr;
  std::deque<ts::SceneObject*> live;
  auto spawn = [&] { live.push_back(&scene.instantiate(copy, ts::Vec3(0.0f), ts::Quat(1, 0, 0, 0), pool)); };
  for (size_t i = 0; i < n; ++i) spawn();
  engine.frame(1.0 / 60);  // every copy started and its animator in its state

  double seconds = 0.0, marking = 0.0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < batch; ++i) {
      scene.destroy(*live.front());
      live.pop_front();
    }
    marking += secondsSince(t0);
    scene.endOfFrame();
    const double s = secondsSince(t0);
    state.SetIterationTime(s);
    seconds += s;
    for (size_t i = 0; i < batch; ++i) spawn();
  }
  const double destroys = static_cast<double>(state.iterations()) * static_cast<double>(batch);
  state.counters["live"] = static_cast<double>(n);
  state.counters["us_per_destroy"] = seconds * 1e6 / destroys;
  state.counters["goal_us"] = 0.3;
  state.counters["marking_us"] = marking * 1e6 / destroys;
}

void BM_DestroyRootCopies(benchmark::State& state) { destroyCopies(state, false); }
BENCHMARK(BM_DestroyRootCopies)->RangeMultiplier(10)->Range(100, 1000000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_DestroyChildCopies(benchmark::State& state) { destroyCopies(state, true); }
BENCHMARK(BM_DestroyChildCopies)->RangeMultiplier(10)->Range(100, 1000000)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// 10^5 frames of the spawner's pattern with `keep` copies live under one parent: the median
// frame time of the first and of the last tenth, which a cost growing with the number of
// copies made so far would set apart.
void BM_SpawnerFrames(benchmark::State& state) {
  const auto keep = static_cast<int>(state.range(0));
  constexpr int kFrames = 100000;
  const std::string spawner =
      R"({"type": "BenchSpawner", "item": "@Copy", "parent": "Pool", "keep": )" + std::to_string(keep) + "}";
  std::vector<double> frameUs(kFrames);
  for (auto _ : state) {
    ts::Engine engine{ts::EngineOptions{}};
    engine.bootScene(ts::SceneLoader::load(engine, "spawner.json", sceneText(spawner), 0));
    for (int i = 0; i < keep; ++i) engine.frame(1.0 / 60);  // filled up
    double seconds = 0.0;
    for (int f = 0; f < kFrames; ++f) {
      auto t0 = std::chrono::steady_clock::now();
      engine.frame(1.0 / 60);
      const double s = secondsSince(t0);
      frameUs[f] = s * 1e6;
      seconds += s;
    }
    state.SetIterationTime(seconds);
  }
  auto median = [&](int from, int to) {
    std::vector<double> part(frameUs.begin() + from, frameUs.begin() + to);
    std::nth_element(part.begin(), part.begin() + part.size() / 2, part.end());
    return part[part.size() / 2];
  };
  const double first = median(0, kFrames / 10);
  const double last = median(kFrames - kFrames / 10, kFrames);
  state.counters["live"] = keep;
  state.counters["first_tenth_us"] = first;
  state.counters["last_tenth_us"] = last;
  state.counters["last_over_first"] = last / first;
}
BENCHMARK(BM_SpawnerFrames)->Arg(1000)->Arg(10000)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
