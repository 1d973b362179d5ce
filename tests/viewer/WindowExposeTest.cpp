// A window whose frame stays the same is not drawn or swapped again, so it must learn when
// the system may have dropped what it shows: a window that was covered and uncovered asks to
// be drawn again, and one left alone does not.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "viewer/Window.h"
// Last: its macros (None, True, Bool) would change what the headers above declare.
#include <X11/Xlib.h>

namespace ts {
namespace {

// Polls the window's events for a while; whether it asked to be drawn again meanwhile.
bool exposedWithin(Window& window, std::chrono::milliseconds wait) {
  bool exposed = false;
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    window.pollEvents();
    exposed = window.takeExposed() || exposed;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return exposed;
}

TEST(WindowExpose, AWindowUncoveredAsksToBeDrawnAgain) {
  Window window(Window::Options{});
  EXPECT_TRUE(window.takeExposed()) << "a new window";
  exposedWithin(window, std::chrono::milliseconds(300));  // its first exposure and focus
  EXPECT_FALSE(exposedWithin(window, std::chrono::milliseconds(200))) << "left alone";

  // Another client's window over it, then gone again.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XSetWindowAttributes a{};
  a.override_redirect = True;  // placed where asked, with or without a window manager
  const ::Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 2000, 2000, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect, &a);
  XMapRaised(display, cover);
  XSync(display, False);
  exposedWithin(window, std::chrono::milliseconds(100));
  XUnmapWindow(display, cover);
  XSync(display, False);
  EXPECT_TRUE(exposedWithin(window, std::chrono::milliseconds(500))) << "uncovered";
  XDestroyWindow(display, cover);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace ts
