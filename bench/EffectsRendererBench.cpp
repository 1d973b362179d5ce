// The renderer's frame for chat level 1 (as RendererBench sets it up) with and without a
// particle burst of 200 particles and a blade's trail on screen, on whatever OpenGL the display
// offers (Mesa's llvmpipe under Xvfb: xvfb-run -a build/release/bench/EffectsRendererBench).
//
// Goal: the effects add at most 4 M instructions to a frame (a fifth of a 20 M frame), counted
// single-threaded under callgrind (see Counted below). Frames are measured to the
// pixels (glFinish), CPU time of the whole process (llvmpipe's threads included), and once
// with LP_NUM_THREADS=0 set by the caller for a single-threaded figure. Each frame is drawn
// whole: the renderer would otherwise draw a still level 1 from the frame it keeps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <ctime>

#include "bench/AllocationCounter.h"
#include "bench/HiddenWindow.h"
#include "engine/overlay/Overlay.h"
#include "engine/render/Particles.h"
#include "engine/render/Trail.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneManager.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

constexpr int kWidth = 540, kHeight = 960;

// Outside any namespace and never inlined, so that callgrind's --toggle-collect finds it.
extern "C" __attribute__((noinline)) void effectsFrame(ts::Renderer& renderer, const ts::Engine& engine) {
  renderer.redrawAll();
  renderer.render(engine, kWidth, kHeight);
  glFinish();
}

namespace {

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Level 1, 8 s in; with effects, a burst of 200 in front of Mia and a blade's trail.
std::unique_ptr<ts::Engine> chatLevel(int effects) {
  ts::EngineOptions o;
  o.build = ts::SceneManager::readBuildFile(TAPSTORY_SOURCE_DIR "/assets/build.json");
  auto engine = std::make_unique<ts::Engine>(std::move(o));
  engine->boot(1);
  for (int f = 0; f < 150; ++f) engine->frame(1.0 / 60);
  engine->scene().find("Canvas/Phone/Buttons1/Answer1")->getComponent<ts::Button>()->press();
  for (int f = 0; f < 300; ++f) engine->frame(1.0 / 60);
  if (effects) {
    ts::SceneObject& fx = engine->scene().addRoot("Effects");
    fx.setPosition({0.3f, 1.4f, -1.0f});
    auto& burst = fx.addComponent<ts::Particles>();
    burst.count = 200;
    burst.lifetime = 1000.0f;  // stays on screen for the whole measurement
    burst.speed = 0.8f;
    burst.gravity = 0.0f;
    burst.size = 0.08f;
    // The slicing scene's blade trail (width 0.28, 0.22 s a point) in the middle of a swipe at
    // the replay's speed, 6.7 units a second: about 1.5 units of ribbon, fading to its tail.
    ts::SceneObject& blade = engine->scene().addRoot("Blade");
    auto& trail = blade.addComponent<ts::Trail>();
    trail.width = 0.28f;
    trail.time = 0.22f;
    trail.setEnabled((effects & 2) != 0);
    for (int f = 0; f < 30; ++f) {
      const float x = -1.2f + 6.7f * static_cast<float>(f) / 60.0f;
      blade.setPosition({x, 1.3f + 0.25f * std::sin(x * 2.0f), -1.5f});
      engine->frame(1.0 / 60);
    }
    if (effects & 1) burst.play();
    engine->frame(1.0 / 60);  // the burst 1/60 s old: spread out, none faded
  } else {
    for (int f = 0; f < 31; ++f) engine->frame(1.0 / 60);
  }
  return engine;
}

void Frame(benchmark::State& state) {
  const int effects = static_cast<int>(state.range(0));
  bench::hiddenWindow();
  auto engine = chatLevel(effects);
  long long allocations = 0, frames = 0;
  double cpu = 0.0;
  {
    ts::Renderer renderer;
    ts::OffscreenTarget target(kWidth, kHeight);
    target.bind();
    for (int f = 0; f < 3; ++f) {  // shaders specialised
      renderer.render(*engine, kWidth, kHeight);
      glFinish();
    }
    for (auto _ : state) {
      const long long a0 = bench::allocations;
      const double c0 = processSeconds();
      effectsFrame(renderer, *engine);
      cpu += processSeconds() - c0;
      allocations += bench::allocations - a0;
      ++frames;
    }
    state.counters["particles"] = static_cast<double>(renderer.effects().particlesDrawn());
    state.counters["trail_points"] = static_cast<double>(renderer.effects().trailPointsDrawn());
    // EFFECTS_SHOT=PREFIX writes the measured frame to PREFIX-<arg>.png, to compare pictures.
    if (const char* shot = std::getenv("EFFECTS_SHOT")) {
      ts::Image image;
      target.read(image);
      image.writePng(std::string(shot) + "-" + std::to_string(effects) + ".png");
    }
    ts::OffscreenTarget::unbind();
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["process_cpu_ms"] = cpu * 1e3 / static_cast<double>(frames);
  state.SetLabel(effects == 3 ? "level 1 + 200 particles + trail" : effects == 1 ? "+ particles" : effects == 2 ? "+ trail" : "level 1");
}
BENCHMARK(Frame)->Arg(0)->Arg(3)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed number of frames, for counting instructions under callgrind (which does not drift
// as a shared machine's timings do); only the measured frames are counted:
//   LP_NUM_THREADS=0 xvfb-run -a valgrind --tool=callgrind --toggle-collect='effectsFrame*'
//       build/release/bench/EffectsRendererBench --benchmark_filter=Counted/3
// and the total divided by 20.
void Counted(benchmark::State& state) { Frame(state); }
BENCHMARK(Counted)->Arg(0)->Arg(3)->Arg(1)->Arg(2)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
