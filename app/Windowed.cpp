// The game in a window: real time, the window's mouse, touch and keys; a replay, when
// given, plays along on the same clock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/Headless.h"
#include "app/Session.h"
#include "viewer/Renderer.h"
#include "viewer/ViewerError.h"
#include "viewer/Window.h"

namespace ts {

namespace {
// A frame that took longer (a stall, a dragged window) advances the game by this much only.
constexpr double kLongestFrame = 0.1;
// Where the display does not pace the buffer swaps (no vertical sync, e.g. under Xvfb),
// frames are at least this far apart, so that the loop does not spin a core.
constexpr double kShortestFrame = 1.0 / 120.0;
}  // namespace

int runWindow(const RunOptions& o) {
  int code = 0;
  std::unique_ptr<Session> session = Session::open(o, code);
  if (!session) return code;
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  try {
    window = std::make_unique<Window>(Window::Options{});
    renderer = std::make_unique<Renderer>();
  } catch (const ViewerError& e) {
    printProblem(e.what());
    return 2;
  }
  Engine& engine = session->engine();
  window->input().setUnderlying(session->player());
  engine.setInputSource(&window->input());
  double last = window->time();
  while (!window->shouldClose()) {
    window->pollEvents();
    double now = window->time();
    double dt = std::clamp(now - last, 1e-4, kLongestFrame);
    last = now;
    engine.frame(dt);
    if (!session->afterFrame()) {
      code = 1;
      break;
    }
    if (o.until && engine.realTime() >= *o.until) break;  // the window stays open otherwise
    int w = 0, h = 0;
    window->framebufferSize(w, h);
    renderer->render(engine, w, h);
    window->swapBuffers();
    double spare = kShortestFrame - (window->time() - now);
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
  }
  renderer.reset();
  return session->finish(code);
}

}  // namespace ts
