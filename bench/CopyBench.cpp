// Copying a template of five components, as the spawners and puzzles do.
//
// Goals: at most 0.4 µs and 3 allocations per copy, flat up to 10^5 copies. The template is
// a button of the overlay: a script referring to the object's own rectangle and text, a
// ScreenRect, a ScreenImage, a ScreenText and a Button bound to the script; so each copy
// re-points three references into itself. The timed part is Scene::instantiate (the copy,
// adopting it into the scene, its creation hook); the copies stay live, so the last of the
// n copies is made among n - 1 others. Allocations are counted over the first tenth.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/AllocationCounter.h"
#include "engine/data/SceneLoader.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneScript.h"

namespace {

const bool kCountingOff = (bench::counting = false, true);

class BenchItem : public ts::SceneScript {
 public:
  ts::Ref<ts::ScreenRect> rect;
  ts::Ref<ts::ScreenText> label;
  float speed = 1.0f;
  void Tapped() {}
  static void describe(ts::ClassBinder<BenchItem>& d) {
    d.field("rect", &BenchItem::rect)
        .field("label", &BenchItem::label)
        .field("speed", &BenchItem::speed).optional()
        .op("Tapped", &BenchItem::Tapped);
  }
};

}  // namespace

TAPSTORY_CLASS(BenchItem)

namespace {

const char* const kScene = R"({"scene": "copies", "assets": {"sprites": {"coin": {"color": [1, 0.8, 0.2, 1]}}},
  "objects": [{"name": "Level"}],
  "templates": [{"name": "Item", "tag": "Coin", "components": [
    {"type": "BenchItem", "rect": "Item#ScreenRect", "label": "Item#ScreenText", "speed": 2.5},
    {"type": "ScreenRect", "position": [540, 960], "size": [120, 120]},
    {"type": "ScreenImage", "sprite": "coin"},
    {"type": "ScreenText", "text": "+1", "fontSize": 32},
    {"type": "Button", "onClick": ["Item#BenchItem.Tapped"]}]}]})";

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_CopyTemplate(benchmark::State& state) {
  const auto n = static_cast<size_t>(state.range(0));
  double seconds = 0.0;
  long long allocations = 0, copies = 0, countedCopies = 0;
  for (auto _ : state) {
    ts::Engine engine{ts::EngineOptions{}};
    engine.bootScene(ts::SceneLoader::load(engine, "copies.json", kScene, 0));
    ts::Scene& scene = engine.scene();
    ts::TemplateRef item{scene.templates.at("Item")};
    // The first tenth counted (the scene's lists growing included), the rest timed.
    const size_t counted = n / 10;
    bench::allocations = 0;
    bench::counting = true;
    for (size_t i = 0; i < counted; ++i) scene.instantiate(item, ts::Vec3(0.0f), ts::Quat(1, 0, 0, 0));
    bench::counting = false;
    allocations += bench::allocations;
    countedCopies += static_cast<long long>(counted);
    auto t0 = std::chrono::steady_clock::now();
    for (size_t i = counted; i < n; ++i) scene.instantiate(item, ts::Vec3(0.0f), ts::Quat(1, 0, 0, 0));
    const double s = secondsSince(t0);
    state.SetIterationTime(s);
    seconds += s;
    copies += static_cast<long long>(n - counted);
  }
  state.counters["copies"] = static_cast<double>(n);
  state.counters["us_per_copy"] = seconds * 1e6 / static_cast<double>(copies);
  state.counters["allocs_per_copy"] = static_cast<double>(allocations) / static_cast<double>(countedCopies);
  state.counters["goal_us"] = 0.4;
}
BENCHMARK(BM_CopyTemplate)->RangeMultiplier(10)->Range(100, 100000)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
