#pragma once
// One hidden window for a renderer benchmark program: the library runs each benchmark more
// than once, and the GL context must outlive them all.
#include "viewer/Window.h"

namespace bench {

inline ts::Window& hiddenWindow() {
  static ts::Window w([] {
    ts::Window::Options o;
    o.visible = false;
    return o;
  }());
  return w;
}

}  // namespace bench
