// The game in a window: real time, the window's mouse, touch and keys; a replay, when
// given, plays along on the same clock. The window's own keys: Escape pauses the frame loop
// (not the game's time scale, which scenes set themselves), F12 writes a screenshot, F3
// shows frame statistics, M mutes the sound.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "app/Headless.h"
#include "app/Session.h"
#include "app/StatsLine.h"
#include "viewer/Renderer.h"
#include "viewer/SoundPlayer.h"
#include "viewer/ViewerError.h"
#include "viewer/Window.h"

namespace ts {

namespace {
// A frame that took longer (a stall, a dragged window) advances the game by this much only.
constexpr double kLongestFrame = 0.1;
// Where the display does not pace the buffer swaps (no vertical sync, e.g. under Xvfb),
// frames are at least this far apart, so that the loop does not spin a core.
constexpr double kShortestFrame = 1.0 / 120.0;

std::string screenshotName() {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  return std::string("tapstory-") + stamp + ".png";
}

// The pause screen: the frame dimmed, "Paused" and how to go on.
void pausedLabels(std::vector<OverlayRenderer::Label>& out) {
  out.push_back({"", {540, 960}, {1080, 1920}, 0, {0, 0, 0, 0}, {0, 0, 0, 0.55f}});
  // A card of its own, so that a panel's words under the dimming do not run through these.
  out.push_back({"", {540, 960}, {860, 360}, 0, {0, 0, 0, 0}, {0.10f, 0.10f, 0.13f, 0.94f}});
  out.push_back({"Paused", {540, 1010}, {900, 140}, 110, {1, 1, 1, 1}});
  out.back().bold = true;
  out.push_back({"Press Escape to go on", {540, 880}, {900, 80}, 48, {1, 1, 1, 0.9f}});
}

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
  // The clips lie beside the scene files: assets/sounds/ for assets/build.json.
  const size_t slash = o.build.find_last_of('/');
  SoundPlayer sound((slash == std::string::npos ? std::string(".") : o.build.substr(0, slash)) + "/sounds");
  engine.setAudioOut(&sound);
  double soundNoteUntil = -1.0;  // a note of the mute key's effect, in window seconds
  WindowInput& input = window->input();
  input.setUnderlying(session->player());
  engine.setInputSource(&input);
  bool paused = false, stats = false, screenshot = false;
  double frameMs = 0.0;  // smoothed
  double last = window->time();
  while (!window->shouldClose()) {
    window->pollEvents();
    for (WindowInput::Command c : input.takeCommands()) {
      switch (c) {
        case WindowInput::Command::Pause:
          paused = !paused;
          break;
        case WindowInput::Command::Screenshot:
          screenshot = true;
          break;
        case WindowInput::Command::Stats:
          stats = !stats;
          break;
        case WindowInput::Command::Mute:
          sound.setMuted(!sound.muted());
          soundNoteUntil = window->time() + 1.5;
          break;
      }
    }
    double now = window->time();
    if (paused) {
      input.discardPending();  // a click on the pause screen is not a tap in the game
    } else {
      double dt = std::clamp(now - last, 1e-4, kLongestFrame);
      engine.frame(dt);
      if (!session->afterFrame()) {
        code = 1;
        break;
      }
      if (o.until && engine.realTime() >= *o.until) break;  // the window stays open otherwise
    }
    // Paused time is no game time: the clock goes on from where the pause began.
    last = now;
    std::vector<OverlayRenderer::Label>& labels = renderer->labels();
    labels.clear();
    if (paused) pausedLabels(labels);
    if (stats) StatsLine::add(labels, engine, frameMs);
    if (now < soundNoteUntil)
      labels.push_back({sound.muted() ? "Sound off" : "Sound on", {540, 1700}, {420, 90}, 46,
                        {1, 1, 1, 1}, {0, 0, 0, 0.6f}});
    int w = 0, h = 0;
    window->framebufferSize(w, h);
    renderer->render(engine, w, h);
    if (screenshot) {
      screenshot = false;
      std::string path = screenshotName();
      try {
        window->capture().writePng(path);
        std::printf("tapstory: screenshot %s\n", path.c_str());
      } catch (const ViewerError& e) {
        std::fprintf(stderr, "tapstory: %s\n", e.what());
      }
    }
    window->swapBuffers();
    const double took = (window->time() - now) * 1000.0;
    frameMs = frameMs == 0.0 ? took : frameMs * 0.9 + took * 0.1;
    double spare = kShortestFrame - (window->time() - now);
    if (spare > 0) std::this_thread::sleep_for(std::chrono::duration<double>(spare));
  }
  renderer.reset();
  engine.setAudioOut(nullptr);
  return session->finish(code);
}

}  // namespace ts
