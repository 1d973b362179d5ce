#pragma once
// BrowserWindow: the page's canvas as the game's window in the browser build: a WebGL 2
// context (OpenGL ES 3.0, the subset the renderer keeps), the drawing buffer kept at the
// canvas's CSS size times the device pixel ratio, and the page's mouse, touches and keys
// feeding a WindowInput in CSS pixels.
//
// Touch: the first finger down is the pointer (primary button) until it lifts, so a tap is a
// press and release at that finger and a drag moves the pointer while it is held; other
// fingers meanwhile are ignored. A cancelled touch (the system took the gesture) releases
// off the screen, so it presses nothing. Touch events are consumed, which also stops the
// browser's emulated mouse events for the same tap. Keys go down and up by their place on
// the keyboard (KeyboardEvent.code); leaving the page releases those held.
#if defined(__EMSCRIPTEN__)
#include <emscripten/html5.h>

#include <string>

#include "viewer/WindowInput.h"

namespace ts {

class BrowserWindow {
 public:
  // Throws ViewerError when the page offers no WebGL 2.
  explicit BrowserWindow(std::string canvasSelector = "#canvas");
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  // Follows the canvas's size on the page (call once a frame, before rendering).
  void fitCanvas();
  void framebufferSize(int& width, int& height) const {
    width = width_;
    height = height_;
  }
  // Seconds since the page began.
  double time() const;
  WindowInput& input() { return input_; }

  // For the event callbacks.
  void mouse(int eventType, const EmscriptenMouseEvent& e);
  void touch(int eventType, const EmscriptenTouchEvent& e);
  bool key(bool down, const EmscriptenKeyboardEvent& e);
  // The page lost the focus: its keys' releases will not come.
  void releaseKeys();

 private:
  std::string canvas_;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  int width_ = 0, height_ = 0;
  double cssWidth_ = 0, cssHeight_ = 0;
  bool held_[static_cast<int>(Key::Count)] = {};
  long primaryTouch_ = -1;  // identifier of the finger that is the pointer, -1 when none
  WindowInput input_;
};

}  // namespace ts
#endif
