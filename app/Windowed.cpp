// The game in a window: real time, the window's mouse, touch and keys; a replay, when
// given, plays along on the same clock.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/Headless.h"
#include "app/Session.h"
#include "viewer/Renderer.h"
#include "viewer/ViewerError.h"
#include "viewer/Window.h"

namespace ts {

namespace {
// A frame that took longer (a stall, a dragged window) advances the game by this much only.
constexpr double kLongestFrame = 0.1;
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
    std::fprintf(stderr, "tapstory: %s\n", e.what());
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
  }
  renderer.reset();
  return session->finish(code);
}

}  // namespace ts
