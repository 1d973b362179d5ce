#pragma once
// Window: a GLFW window with a current OpenGL 3.3 core context (ES 3.0 in the browser),
// portrait 540 x 960 by default and resizable (the renderer letterboxes the 9:16 screen).
// A hidden window serves frames rendered off screen (screenshots, tests, the benchmark).
//
// Its mouse buttons, cursor and keys (letters, main-row digits, space, enter, backspace)
// feed its WindowInput; Escape, F12, F3 and M are the window's own commands (pause,
// screenshot, frame statistics, mute).
#include <string>
#include <utility>

#include "viewer/Image.h"
#include "viewer/WindowInput.h"

struct GLFWwindow;

namespace ts {

class Window {
 public:
  struct Options {
    int width = 540, height = 960;
    bool visible = true;
    std::string title = "tapstory";
  };
  // Throws ViewerError when there is no display or no suitable OpenGL.
  explicit Window(const Options& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool shouldClose() const;
  // Delivers pending window events to input() (call once a frame, before Engine::frame).
  void pollEvents();
  void swapBuffers();
  // Seconds since the window opened.
  double time() const;
  void framebufferSize(int& width, int& height) const;
  // The frame drawn so far into the back buffer (call before swapBuffers).
  Image capture() const;
  WindowInput& input() { return input_; }
  // Whether what the window shows may be lost or stale since this was last asked: it is new,
  // or was uncovered, resized or focused (events delivered by pollEvents). A window whose
  // frame stays the same is then drawn and swapped again.
  bool takeExposed() { return std::exchange(exposed_, false); }

 private:
  GLFWwindow* window_ = nullptr;
  WindowInput input_;
  bool exposed_ = true;
};

}  // namespace ts
