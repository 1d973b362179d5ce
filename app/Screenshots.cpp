/*
 * Keeps the requested shots as a queue sorted by time and draws a frame only when the shot at its
 * head is due. Times and display are checked before the window, renderer and target are made, in
 * that order, as the GPU objects need the window's context.
 */
#include "app/Screenshots.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "engine/core/Errors.h"
#include "engine/runtime/Engine.h"
#include "viewer/OffscreenTarget.h"
#include "viewer/Renderer.h"
#include "viewer/Window.h"

namespace ts {

void Screenshots::check(const RunOptions& o) {
  // Append mode creates a missing file but leaves an existing picture intact if the run is then
  // refused.
  for (const std::string& path : o.screenshots)
    if (!std::ofstream(path, std::ios::app))
      throw InputError("cannot write the screenshot file " + path);
}

Screenshots::Screenshots(const RunOptions& o, double runEnd) {
  for (size_t i = 0; i < o.screenshots.size(); ++i) {
    // Needs a time for every path; main() compares the two counts beforehand.
    double at = o.screenshotTimes[i];
    if (at > runEnd + 1e-9)
      throw InputError("--at " + std::to_string(at) + ": the run ends at " +
                       std::to_string(runEnd) + " s (see --until)");
    shots_.emplace_back(at, o.screenshots[i]);
  }
  std::stable_sort(shots_.begin(), shots_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // The frames are drawn with OpenGL in a hidden window even in a headless run.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!o.screenshots.empty() && !(x11 && *x11) && !(wayland && *wayland))
    throw InputError("--screenshot draws with OpenGL and needs a display: none is set; run under Xvfb "
                     "(xvfb-run -a tapstory --headless ... --screenshot FILE --at S)");
  Window::Options w;
  w.width = kWidth;
  w.height = kHeight;
  w.visible = false;
  window_ = std::make_unique<Window>(w);
  renderer_ = std::make_unique<Renderer>();
  target_ = std::make_unique<OffscreenTarget>(kWidth, kHeight);
}

Screenshots::~Screenshots() {
  // GPU objects go while the window's context still exists.
  target_.reset();
  renderer_.reset();
  window_.reset();
}

void Screenshots::afterFrame(const Engine& engine) {
  // The slack absorbs rounding in the summed steps, which could otherwise push a shot one frame
  // late.
  if (next_ >= shots_.size() || engine.realTime() + 1e-9 < shots_[next_].first) return;
  target_->bind();
  renderer_->render(engine, kWidth, kHeight);
  target_->read(image_);
  OffscreenTarget::unbind();
  // One image serves every shot now due: with frames at 0.5 and 1.0, shots at 0.6 and 0.9 both get
  // the frame at 1.0.
  while (next_ < shots_.size() && engine.realTime() + 1e-9 >= shots_[next_].first)
    image_.writePng(shots_[next_++].second);
}

}  // namespace ts
