// The puzzle and mini-game hot paths.
//
//   TemplateCopy    copying a five-component object (a falling fruit: mesh, sphere collider,
//                   physics body, sliceable script, particle effect) with its creation hook:
//                   goal at most 3 µs and 1.5 KB per copy.
//   SpawnerFrame    the spawner at interval 0, one copy per frame that nobody removes: the
//                   frame's gameplay time around 10^2, 10^3 and 10^4 live copies (goal: flat
//                   within 20 %), and the memory the copies hold (goal: the copies alone).
//   TapOnThousand   a press on a scene of 1,000 tappable objects, from the screen point to the
//                   script's tap hook (the ray cast through the physics world included):
//                   goal at most 5 µs, and no allocation once the first tap is done.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneScript.h"

namespace {

class TapCounter : public ts::SceneScript {
 public:
  static inline long long taps = 0;
  void onTap() override { ++taps; }
  static void describe(ts::ClassBinder<TapCounter>&) {}
};

}  // namespace

TAPSTORY_CLASS(TapCounter)

namespace {

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

const char* const kFruit = R"({"name": "Fruit", "scale": [0.6, 0.6, 0.6], "components": [
    {"type": "MeshRenderer", "mesh": "sphere", "materials": ["red"]},
    {"type": "SphereCollider"},
    {"type": "PhysicsBody", "mass": 0.3},
    {"type": "Sliceable", "fallLimit": -7},
    {"type": "Particles"}]})";

std::unique_ptr<ts::Engine> engineWith(const std::string& objects, const std::string& templates) {
  auto engine = std::make_unique<ts::Engine>(ts::EngineOptions{});
  const std::string text = R"({"scene": "bench", "assets": {"materials": {"red": {}}}, "objects": [)" + objects +
                           R"(], "templates": [)" + templates + "]}";
  engine->bootScene(ts::SceneLoader::load(*engine, "bench.json", text, 0));
  return engine;
}

void BM_TemplateCopy(benchmark::State& state) {
  auto engine = engineWith(R"({"name": "Pool"})", kFruit);
  ts::Scene& scene = engine->scene();
  const ts::TemplateRef fruit{scene.templates.at("Fruit")};
  ts::SceneObject* pool = scene.find("Pool");
  constexpr int kBatch = 1000;
  std::vector<ts::SceneObject*> made;
  made.reserve(kBatch);
  double seconds = 0.0;
  long long copies = 0, allocations = 0, bytes = 0;
  for (auto _ : state) {
    const long long a0 = bench::allocations, b0 = bench::liveBytes;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kBatch; ++i)
      made.push_back(&scene.instantiate(fruit, ts::Vec3(0.0f, 0.1f * i, 0.0f), ts::Quat(1, 0, 0, 0), pool));
    const double s = secondsSince(t0);
    allocations += bench::allocations - a0;
    bytes += bench::liveBytes - b0;
    copies += kBatch;
    seconds += s;
    state.SetIterationTime(s);
    for (ts::SceneObject* o : made) scene.destroy(*o);
    made.clear();
    scene.endOfFrame();
  }
  state.counters["us_per_copy"] = seconds * 1e6 / static_cast<double>(copies);
  state.counters["goal_us"] = 3;
  state.counters["bytes_per_copy"] = static_cast<double>(bytes) / static_cast<double>(copies);
  state.counters["goal_bytes"] = 1536;
  state.counters["allocs_per_copy"] = static_cast<double>(allocations) / static_cast<double>(copies);
}
BENCHMARK(BM_TemplateCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The copies carry no physics and no frame hook (a mesh and a particle effect), so that the
// frame's time is the spawner's and the runtime's, not the copies' own work.
void BM_SpawnerFrame(benchmark::State& state) {
  const int live = static_cast<int>(state.range(0));
  constexpr int kMeasured = 100;
  double frameUs = 0.0, bytesPerCopy = 0.0, spawnsPerFrame = 0.0;
  for (auto _ : state) {
    auto engine = engineWith(
        R"({"name": "Spawner", "components": [{"type": "ObjectSpawner", "objectToSpawn": "@Spark",
            "spawnInterval": 0, "spawnArea": "Spawner"}, {"type": "BoxCollider", "size": [4, 0, 0], "enabled": false}]})",
        R"({"name": "Spark", "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["red"]},
            {"type": "Particles"}]})");
    ts::SceneObject& spawner = *engine->scene().find("Spawner");
    while (static_cast<int>(spawner.children().size()) < live - kMeasured / 2) engine->frame(1.0 / 60);
    const size_t before = spawner.children().size();
    const long long b0 = bench::liveBytes;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kMeasured; ++f) engine->frame(1.0 / 60);
    const double s = secondsSince(t0);
    const size_t made = spawner.children().size() - before;
    state.SetIterationTime(s);
    frameUs = s * 1e6 / kMeasured;
    bytesPerCopy = static_cast<double>(bench::liveBytes - b0) / static_cast<double>(made);
    spawnsPerFrame = static_cast<double>(made) / kMeasured;
  }
  state.counters["live"] = live;
  state.counters["frame_us"] = frameUs;
  state.counters["bytes_per_copy"] = bytesPerCopy;
  state.counters["copies_per_frame"] = spawnsPerFrame;
}
BENCHMARK(BM_SpawnerFrame)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Repetitions(5)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TapOnThousand(benchmark::State& state) {
  // 40 x 25 boxes facing a camera at z -30, a box every 0.5 units.
  std::string objects = R"({"name": "Camera", "position": [0, 0, -30], "components": [{"type": "Camera"}]},
                           {"name": "Grid", "children": [)";
  for (int i = 0; i < 1000; ++i) {
    const float x = -9.75f + 0.5f * static_cast<float>(i % 40);
    const float y = -6.0f + 0.5f * static_cast<float>(i / 40);
    objects += std::string(i ? "," : "") + R"({"name": "T)" + std::to_string(i) + R"(", "position": [)" +
               std::to_string(x) + ", " + std::to_string(y) +
               R"(, 0], "components": [{"type": "BoxCollider", "size": [0.4, 0.4, 0.4]}, {"type": "TapCounter"}]})";
  }
  objects += "]}";
  auto engine = engineWith(objects, "");
  engine->frame(1.0 / 60);  // the world built
  const ts::Camera& camera = *ts::Camera::view(*engine);
  std::vector<ts::Vec2> points;
  for (int i = 0; i < 1000; i += 7) {
    const ts::Vec3 p = engine->scene().find("Grid/T" + std::to_string(i))->position();
    const ts::Vec3 s = camera.worldToScreenPoint(p);
    points.emplace_back(s.x, s.y);
  }
  size_t k = 0;
  engine->tapAt(points[points.size() - 1]);
  const long long before = TapCounter::taps, a0 = bench::allocations;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine->tapAt(points[k]));
    k = (k + 1) % points.size();
  }
  state.counters["hooks_reached"] =
      static_cast<double>(TapCounter::taps - before) / static_cast<double>(state.iterations());
  state.counters["allocs_per_tap"] =
      static_cast<double>(bench::allocations - a0) / static_cast<double>(state.iterations());
  state.counters["goal_us"] = 5;
}
BENCHMARK(BM_TapOnThousand)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
