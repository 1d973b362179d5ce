/*
 * Runs the game's window inside a web page: it opens a WebGL 2 context on a canvas and turns DOM
 * mouse, touch, key and blur events into calls on a WindowInput. The constructor registers static
 * callbacks that carry the object's address, and each one forwards to a method of that object. Key
 * presses pass through a table of held keys, so that a release is reported only after a press that
 * was. Sizes are polled by fitCanvas rather than delivered by an event.
 */
#if defined(__EMSCRIPTEN__)
#include "viewer/BrowserWindow.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "viewer/ViewerError.h"

namespace ts {

namespace {

// KeyboardEvent.code names the key's place, whatever the layout's letter or the case.
std::optional<Key> keyOf(const char* code) {
  // "KeyC" gives 'C' - 'A' = 2, so Key::A + 2; this needs the letters of Key to be consecutive
  // from A. The tests run left to right, so a short code stops at its terminator before anything
  // past it is read.
  if (std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' && code[4] == 0)
    return static_cast<Key>(static_cast<int>(Key::A) + (code[3] - 'A'));
  // The digits of Key must likewise run on from Alpha0. Only the main row matches: "Numpad7" falls
  // through to nullopt.
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0)
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (code[5] - '0'));
  if (!std::strcmp(code, "Space")) return Key::Space;
  if (!std::strcmp(code, "Enter") || !std::strcmp(code, "NumpadEnter")) return Key::Enter;
  if (!std::strcmp(code, "Escape")) return Key::Escape;
  if (!std::strcmp(code, "Backspace")) return Key::Backspace;
  if (!std::strcmp(code, "ArrowUp")) return Key::Up;
  if (!std::strcmp(code, "ArrowDown")) return Key::Down;
  if (!std::strcmp(code, "ArrowLeft")) return Key::Left;
  if (!std::strcmp(code, "ArrowRight")) return Key::Right;
  return std::nullopt;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* self) {
  static_cast<BrowserWindow*>(self)->mouse(type, *e);
  return EM_TRUE;
}
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  static_cast<BrowserWindow*>(self)->touch(type, *e);
  return EM_TRUE;
}
EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
  // The result tells the browser whether the key was consumed; false leaves its default action in
  // place.
  return static_cast<BrowserWindow*>(self)->key(type == EMSCRIPTEN_EVENT_KEYDOWN, *e);
}
EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<BrowserWindow*>(self)->releaseKeys();
  return EM_FALSE;
}

}  // namespace

BrowserWindow::BrowserWindow(std::string canvasSelector) : canvas_(std::move(canvasSelector)) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;  // outlines mark silhouettes in it
  attributes.antialias = EM_FALSE;  // as the desktop window's default framebuffer
  context_ = emscripten_webgl_create_context(canvas_.c_str(), &attributes);
  // Thrown before any callback is registered, so a failed construction leaves no listener holding
  // this address.
  if (context_ <= 0) throw ViewerError("this browser offers no WebGL 2, which the game needs");
  emscripten_webgl_make_context_current(context_);
  fitCanvas();

  const char* c = canvas_.c_str();
  emscripten_set_mousedown_callback(c, this, EM_TRUE, &onMouse);
  emscripten_set_mouseup_callback(c, this, EM_TRUE, &onMouse);
  emscripten_set_mousemove_callback(c, this, EM_TRUE, &onMouse);
  emscripten_set_touchstart_callback(c, this, EM_TRUE, &onTouch);
  emscripten_set_touchmove_callback(c, this, EM_TRUE, &onTouch);
  emscripten_set_touchend_callback(c, this, EM_TRUE, &onTouch);
  emscripten_set_touchcancel_callback(c, this, EM_TRUE, &onTouch);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onBlur);
}

BrowserWindow::~BrowserWindow() {
  // This drops every listener registered through the HTML5 API in the whole module, not just this
  // object's. It goes first so that no event reaches a window being torn down.
  emscripten_html5_remove_all_event_listeners();
  emscripten_webgl_destroy_context(context_);
}

void BrowserWindow::fitCanvas() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(canvas_.c_str(), &cssW, &cssH);
  const double ratio = emscripten_get_device_pixel_ratio();
  // A CSS width of 800.5 at ratio 1.5 gives 1200.75, rounded to 1201. A hidden canvas measures 0
  // and still gets a 1-pixel buffer.
  const int w = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  // Setting a canvas's size clears it even when the size is the same, so it is set only on a
  // change.
  if (w != width_ || h != height_) {
    emscripten_set_canvas_element_size(canvas_.c_str(), w, h);
    width_ = w;
    height_ = h;
  }
  // Tested apart from the buffer size, since a new pixel ratio alone changes the buffer but not
  // the CSS units input uses.
  if (cssW != cssWidth_ || cssH != cssHeight_) {
    cssWidth_ = cssW;
    cssHeight_ = cssH;
    input_.resized(static_cast<int>(std::lround(cssW)), static_cast<int>(std::lround(cssH)));
  }
}

double BrowserWindow::time() const {
  return emscripten_get_now() * 1e-3;
}

void BrowserWindow::mouse(int type, const EmscriptenMouseEvent& e) {
  // The position goes first, so a press or release lands where the event happened.
  input_.cursorMoved(static_cast<double>(e.targetX), static_cast<double>(e.targetY));
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) return;
  // DOM buttons: 0 primary, 1 middle, 2 secondary.
  const int button = e.button == 0 ? 0 : e.button == 2 ? 1 : e.button == 1 ? 2 : -1;
  // Middle and secondary swap numbers on the way (DOM 2 becomes 1, DOM 1 becomes 2); further
  // buttons map to -1 and are dropped.
  if (button >= 0) input_.buttonChanged(button, type == EMSCRIPTEN_EVENT_MOUSEDOWN);
}

void BrowserWindow::touch(int type, const EmscriptenTouchEvent& e) {
  for (int i = 0; i < e.numTouches; ++i) {
    const EmscriptenTouchPoint& t = e.touches[i];
    // The list also carries fingers that did not cause this event.
    if (!t.isChanged) continue;
    const double x = static_cast<double>(t.targetX), y = static_cast<double>(t.targetY);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (primaryTouch_ >= 0) continue;
      primaryTouch_ = t.identifier;
      input_.cursorMoved(x, y);
      input_.buttonChanged(0, true);
    } else if (t.identifier != primaryTouch_) {
      continue;
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      input_.cursorMoved(x, y);
    } else {
      if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        input_.cursorMoved(-1e6, -1e6);  // off the screen: a cancelled touch presses nothing
      } else {
        input_.cursorMoved(x, y);
      }
      input_.buttonChanged(0, false);
      primaryTouch_ = -1;
    }
  }
}

bool BrowserWindow::key(bool down, const EmscriptenKeyboardEvent& e) {
  std::optional<Key> k = keyOf(e.code);
  if (!k) return false;
  const int i = static_cast<int>(*k);
  // Releases are handled before the modifier test, so a key let go while Ctrl is down does not
  // stay held.
  if (!down) {
    if (held_[i]) input_.keyReleased(*k);
    held_[i] = false;
    return true;
  }
  // Leave the browser's own shortcuts (reload, copy, ...) to the browser.
  if (e.ctrlKey || e.metaKey || e.altKey) return false;
  // Auto-repeats are consumed but not passed on, so holding a key counts as one press.
  if (!e.repeat) {
    input_.keyPressed(*k);
    held_[i] = true;
  }
  return true;  // no page scroll on Space or the arrows, no history step on Backspace
}

void BrowserWindow::releaseKeys() {
  for (int i = 0; i < static_cast<int>(Key::Count); ++i) {
    if (held_[i]) input_.keyReleased(static_cast<Key>(i));
    // Clearing the flag keeps a late keyup from reporting a second release.
    held_[i] = false;
  }
}

}  // namespace ts
#endif
