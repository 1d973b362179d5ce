#pragma once
// Screenshots: PNG files of the frames of a headless run at given real times, rendered off
// screen at 540 x 960 in a hidden window (so a display is needed: Xvfb and Mesa's software
// OpenGL do). The shot at S is the frame in which a replay step at S would apply: the
// first whose real time is >= S.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Headless.h"
#include "viewer/Image.h"

namespace ts {

class Engine;
class Window;
class Renderer;
class OffscreenTarget;

class Screenshots {
 public:
  static constexpr int kWidth = 540, kHeight = 960;

  // Bad input, found before the run (throws InputError): a file that cannot be written.
  static void check(const RunOptions& options);
  // Opens the hidden window (throws ViewerError) and checks that every time falls inside
  // the run, which ends at `runEnd` seconds (throws InputError).
  Screenshots(const RunOptions& options, double runEnd);
  ~Screenshots();

  // Writes the shots due by the engine's real time (throws ViewerError).
  void afterFrame(const Engine& engine);

 private:
  std::vector<std::pair<double, std::string>> shots_;  // by time
  size_t next_ = 0;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<OffscreenTarget> target_;
  Image image_;
};

}  // namespace ts
