// Ray casts, the view cone and the chase scene's physics.
//
// Ray casts: a scene of 1,000 box colliders (a 40 × 25 grid, 3 units apart, on y = 0),
// 10^4 rays per batch: rays that hit a box from 4 units above it, rays that miss everything
// (above the grid, along it), and long rays across the whole grid at the boxes' height
// (first hit only). The goals: 0.5 µs a hit, 0.03 µs a miss, 2 µs a long ray.
// VisionCone: one frame (102 rays and the mesh rebuilt) among 100 colliders; goal 40 µs and
// no allocation once warm. Chase: one physics step of assets/scenes/chase.json (step hooks,
// simulation, contact hooks), goal 50 µs; the headless chase replay, goal ≥ 2,000× real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Errors.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/Engine.h"
#include "engine/trace/Replay.h"
#include "game/chase/VisionCone.h"

namespace {

std::string sourcePath(const std::string& relative) {
  const char* env = std::getenv("TAPSTORY_SOURCE_DIR");
  return std::string(env && *env ? env : TAPSTORY_SOURCE_DIR) + "/" + relative;
}

// `cols` × `rows` boxes, 3 units apart from the origin along +X and +Z; `extra` more objects.
std::string grid(int cols, int rows, const std::string& extra = "") {
  std::string s = R"({"assets": {"materials": {"glass": {"color": [1, 1, 0, 0.4]}}}, "objects": [)";
  for (int i = 0; i < cols * rows; ++i) {
    if (i) s += ",";
    s += R"({"name": "B)" + std::to_string(i) + R"(", "layer": 1, "position": [)" + std::to_string(3 * (i % cols)) +
         ", 0, " + std::to_string(3 * (i / cols)) + R"(], "components": [{"type": "BoxCollider"}]})";
  }
  if (!extra.empty()) s += "," + extra;
  return s + "]}";
}

struct World {
  std::unique_ptr<ts::Engine> engine;
  explicit World(const std::string& scene) {
    engine = std::make_unique<ts::Engine>(ts::EngineOptions{});
    engine->bootScene(ts::SceneLoader::load(*engine, "bench.json", scene, 0));
    engine->frame(1.0 / 60);
  }
  ts::PhysicsWorld& physics() { return engine->scene().physics(); }
};

constexpr int kRays = 10000;

enum class RayKind { Hit, Miss, Long };

void BM_Raycast(benchmark::State& state) {
  const auto kind = static_cast<RayKind>(state.range(0));
  World w(grid(40, 25));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  struct Ray {
    ts::Vec3 origin, dir;
    float reach;
  };
  std::vector<Ray> rays(kRays);
  for (Ray& r : rays) {
    const int box = static_cast<int>(unit(rng) * 999.0f);
    const ts::Vec3 top(3.0f * (box % 40) + (unit(rng) - 0.5f) * 0.8f, 0.0f, 3.0f * (box / 40) + (unit(rng) - 0.5f) * 0.8f);
    switch (kind) {
      case RayKind::Hit:
        r = {top + ts::Vec3(0, 4, 0), {0, -1, 0}, 10.0f};
        break;
      case RayKind::Miss:
        r = {ts::Vec3(-5.0f, 3.0f, unit(rng) * 75.0f), glm::normalize(ts::Vec3(1.0f, 0.0f, unit(rng) - 0.5f)), 200.0f};
        break;
      case RayKind::Long: {
        // From outside the grid's near-left corner towards a far point on the other side.
        const ts::Vec3 from(-4.0f, 0.0f, -4.0f + unit(rng) * 30.0f);
        const ts::Vec3 to(124.0f, 0.0f, 40.0f + unit(rng) * 40.0f);
        r = {from, glm::normalize(to - from), 200.0f};
        break;
      }
    }
  }
  ts::PhysicsWorld& physics = w.physics();
  long long hits = 0;
  for (auto _ : state) {
    for (const Ray& r : rays) {
      ts::RaycastHit hit;
      hits += physics.raycast(r.origin, r.dir, r.reach, ts::kAllLayers, hit);
    }
    benchmark::ClobberMemory();
  }
  const double casts = static_cast<double>(state.iterations()) * kRays;
  // Seconds per ray, printed with an SI prefix (n, u).
  state.counters["s_per_ray"] = benchmark::Counter(casts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["hit_fraction"] = static_cast<double>(hits) / casts;
}
BENCHMARK(BM_Raycast)->Arg(0)->Name("BM_Raycast/hit")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raycast)->Arg(1)->Name("BM_Raycast/miss")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raycast)->Arg(2)->Name("BM_Raycast/long")->Unit(benchmark::kMillisecond);

void BM_VisionConeFrame(benchmark::State& state) {
  // The cone at the grid's middle edge, looking across it, walls on its obstacle layer.
  World w(grid(10, 10, R"({"name": "Cone", "position": [13.5, 0, -2], "components": [
      {"type": "MeshHolder"}, {"type": "MeshRenderer", "materials": ["glass"]},
      {"type": "VisionCone", "viewDistance": 25, "obstacleMask": [1], "detectionMask": [9]}]})"));
  auto* cone = w.engine->scene().find("Cone")->getComponent<ts::VisionCone>();
  for (int i = 0; i < 3; ++i) cone->onFrame();  // warm
  const long long a0 = bench::allocations;
  for (auto _ : state) cone->onFrame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations - a0) / static_cast<double>(state.iterations());
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VisionConeFrame)->Unit(benchmark::kMicrosecond);

std::unique_ptr<ts::Engine> chaseEngine(ts::Replay* replay) {
  ts::EngineOptions options;
  options.build = ts::SceneManager::readBuildFile(sourcePath("assets/build.json"));
  auto engine = std::make_unique<ts::Engine>(std::move(options));
  for (int i = 0; i < engine->scenes().sceneCount(); ++i) {
    if (engine->scenes().build()[static_cast<size_t>(i)].find("chase.json") == std::string::npos) continue;
    engine->boot(i);
    return engine;
  }
  (void)replay;
  throw ts::InputError("the build has no scenes/chase.json");
}

void BM_ChasePhysicsStep(benchmark::State& state) {
  std::unique_ptr<ts::Engine> engine;
  try {
    engine = chaseEngine(nullptr);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  engine->input().setStick({0.3f, 1.0f});
  for (int i = 0; i < 30; ++i) engine->frame(1.0 / 60);
  ts::Scene& scene = engine->scene();
  for (auto _ : state) {
    scene.runPhysicsStepHooks();
    scene.physics().step(ts::Engine::kFixedStep);
  }
  state.counters["s_per_step"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChasePhysicsStep)->Unit(benchmark::kMicrosecond);

void BM_ChaseReplay(benchmark::State& state) {
  ts::Replay replay;
  try {
    replay = ts::Replay::load(sourcePath("assets/replays/chase.json"));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const double dt = replay.dt.value_or(1.0 / 60);
  const double until = replay.until.value_or(replay.steps.empty() ? 10.0 : replay.steps.back().at + 5.0);
  const auto frames = static_cast<long long>(std::ceil(until / dt - 1e-9));
  double wall = 0.0, cpu = 0.0;
  auto threadSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  };
  for (auto _ : state) {
    std::unique_ptr<ts::Engine> engine = chaseEngine(&replay);
    ts::ReplayPlayer player(replay);
    engine->setInputSource(&player);
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = threadSeconds();
    for (long long f = 0; f < frames && !player.failed(); ++f) engine->frame(dt);
    cpu += threadSeconds() - c0;
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    wall += s;
    if (player.failed()) {
      state.SkipWithError(player.failure().c_str());
      return;
    }
  }
  // Against the thread's CPU time too: on a shared machine the wall clock also counts the
  // time other processes took.
  state.counters["times_real_time"] = until * static_cast<double>(state.iterations()) / wall;
  state.counters["times_real_time_cpu"] = until * static_cast<double>(state.iterations()) / cpu;
}
BENCHMARK(BM_ChaseReplay)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
