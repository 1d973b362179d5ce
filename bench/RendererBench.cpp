// The renderer's cost for a chat level at 540 x 960 on whatever OpenGL the display offers
// (Mesa's software llvmpipe under Xvfb: xvfb-run -a build/release/bench/RendererBench).
//
//   Submit  the renderer's own work for a frame (walking the scene, laying out the text,
//           filling and uploading the buffers, issuing the draws): CPU time of the calling
//           thread, no wait for the pixels.
//   Frame   a frame to the pixels (glFinish): wall time and CPU time of the process,
//           which includes llvmpipe's rasterising threads. Level 1 stands still, so the
//           renderer copies the frame it keeps (Arg 1); Arg 2 draws each frame whole, as
//           when the 3D picture changes.
//
// Counters: ms per frame, allocations per frame (operator new, after a warm-up frame),
// overlay quads and draw calls.
#include <benchmark/benchmark.h>

#include <ctime>

#include "bench/AllocationCounter.h"
#include "bench/HiddenWindow.h"
#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneManager.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Level 1, 8 s in: the replies answered, four bubbles shown, the room and Mia behind.
std::unique_ptr<ts::Engine> chatLevel() {
  ts::EngineOptions o;
  o.build = ts::SceneManager::readBuildFile(TAPSTORY_SOURCE_DIR "/assets/build.json");
  auto engine = std::make_unique<ts::Engine>(std::move(o));
  engine->boot(1);
  for (int f = 0; f < 150; ++f) engine->frame(1.0 / 60);
  engine->scene().find("Canvas/Phone/Buttons1/Answer1")->getComponent<ts::Button>()->press();
  for (int f = 0; f < 330; ++f) engine->frame(1.0 / 60);
  return engine;
}

void Render(benchmark::State& state) {
  const bool toPixels = state.range(0) >= 1, whole = state.range(0) == 2;
  bench::hiddenWindow();
  auto engine = chatLevel();
  long long allocations = 0, frames = 0;
  double cpu = 0.0;
  {
    ts::Renderer renderer;
    ts::OffscreenTarget target(kWidth, kHeight);
    target.bind();
    renderer.render(*engine, kWidth, kHeight);  // warm-up: buffers grow, textures load
    glFinish();
    for (auto _ : state) {
      const long long a0 = bench::allocations;
      const double c0 = processSeconds();
      if (whole) renderer.redrawAll();
      renderer.render(*engine, kWidth, kHeight);
      if (toPixels)
        glFinish();
      else
        glFlush();
      cpu += processSeconds() - c0;
      allocations += bench::allocations - a0;
      ++frames;
    }
    if (!toPixels) glFinish();
    state.counters["quads"] = static_cast<double>(renderer.overlay().quadCount());
    state.counters["draw_calls"] =
        static_cast<double>(renderer.overlay().drawCalls() + renderer.scene().drawCalls());
    ts::OffscreenTarget::unbind();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames);
  if (toPixels) state.counters["process_cpu_ms"] = cpu * 1e3 / static_cast<double>(frames);
  state.SetLabel(whole ? "Whole frame (to the pixels)" : toPixels ? "Kept frame (to the pixels)" : "Submit (renderer thread)");
}
BENCHMARK(Render)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
