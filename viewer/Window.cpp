/*
 * Opens the GLFW window with its OpenGL context and turns GLFW's callbacks into calls on the
 * window's WindowInput. The callbacks are plain functions, so they find their Window through the
 * user pointer stored in the GLFWwindow. Input gathered while events are polled waits in
 * WindowInput until the engine applies it, while redraw requests only raise exposed_. The
 * constructor leaves the context current, which capture and the renderer's OpenGL calls depend on.
 */
#include "viewer/Window.h"

#include "viewer/Gl.h"
// The GL header above is the one used; GLFW adds none of its own.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <optional>

#include "viewer/ViewerError.h"

namespace ts {

namespace {

// Holds the latest GLFW error text, since GLFW reports the reason through a callback and its calls
// return only failure.
std::string lastError;
void onError(int, const char* description) {
  lastError = description;
}

// The range arithmetic needs Key to list its letters and its digits consecutively in GLFW's order:
// GLFW_KEY_C becomes Key::A + 2. Both Enter keys give the same Key, and unmapped keys give
// nullopt.
std::optional<Key> keyOf(int key) {
  if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (key - GLFW_KEY_A));
  if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (key - GLFW_KEY_0));
  switch (key) {
    case GLFW_KEY_SPACE:
      return Key::Space;
    case GLFW_KEY_ENTER:
    case GLFW_KEY_KP_ENTER:
      return Key::Enter;
    case GLFW_KEY_ESCAPE:
      return Key::Escape;
    case GLFW_KEY_BACKSPACE:
      return Key::Backspace;
    case GLFW_KEY_UP:
      return Key::Up;
    case GLFW_KEY_DOWN:
      return Key::Down;
    case GLFW_KEY_LEFT:
      return Key::Left;
    case GLFW_KEY_RIGHT:
      return Key::Right;
    default:
      return std::nullopt;
  }
}

// Escape pauses, F12 writes a screenshot, F3 shows frame statistics, M mutes the sound.
std::optional<WindowInput::Command> commandOf(int key) {
  switch (key) {
    case GLFW_KEY_ESCAPE:
      return WindowInput::Command::Pause;
    case GLFW_KEY_F12:
      return WindowInput::Command::Screenshot;
    case GLFW_KEY_F3:
      return WindowInput::Command::Stats;
    case GLFW_KEY_M:
      return WindowInput::Command::Mute;
    default:
      return std::nullopt;
  }
}

// Valid only once the constructor has stored the pointer, and only while the Window stays at the
// same address; its copying is deleted.
Window& windowOf(GLFWwindow* w) {
  return *static_cast<Window*>(glfwGetWindowUserPointer(w));
}

WindowInput& inputOf(GLFWwindow* w) {
  return windowOf(w).input();
}

}  // namespace

Window::Window(const Options& o) {
  // Set before glfwInit, which GLFW permits, so that a failed start has a reason to report.
  glfwSetErrorCallback(&onError);
  if (!glfwInit())
    throw ViewerError("no display for a window (" + lastError +
                      "); run with --headless, or under xvfb-run");
  // Hints affect only windows created afterwards, so they all come before glfwCreateWindow.
  glfwWindowHint(GLFW_VISIBLE, o.visible ? GLFW_TRUE : GLFW_FALSE);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
  glfwWindowHint(GLFW_STENCIL_BITS, 8);  // the outlines mark silhouettes in it
#if defined(__EMSCRIPTEN__)
  glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
#else
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  // macOS gives a core profile context only when forward compatibility is requested.
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
#endif
  window_ = glfwCreateWindow(o.width, o.height, o.title.c_str(), nullptr, nullptr);
  if (!window_) {
    // Copied first, because any later GLFW error would replace lastError. GLFW is then shut down
    // here, as the destructor does not run when a constructor throws.
    std::string why = lastError;
    glfwTerminate();
    throw ViewerError("cannot open an OpenGL 3.3 window (" + why + ")");
  }
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(1);
  // Must precede the callbacks below, which all dereference this pointer.
  glfwSetWindowUserPointer(window_, this);
  int w = 0, h = 0;
  // The size callback reports only changes, so the starting size is handed over here; it may
  // differ from the one requested.
  glfwGetWindowSize(window_, &w, &h);
  input_.resized(w, h);
  glfwSetWindowSizeCallback(
      window_, [](GLFWwindow* win, int width, int height) { inputOf(win).resized(width, height); });
  // The system may drop what a window shows when it is uncovered, resized or focused.
  glfwSetWindowRefreshCallback(window_, [](GLFWwindow* win) { windowOf(win).exposed_ = true; });
  glfwSetFramebufferSizeCallback(window_, [](GLFWwindow* win, int, int) { windowOf(win).exposed_ = true; });
  glfwSetWindowFocusCallback(window_, [](GLFWwindow* win, int) { windowOf(win).exposed_ = true; });
  glfwSetCursorPosCallback(
      window_, [](GLFWwindow* win, double x, double y) { inputOf(win).cursorMoved(x, y); });
  glfwSetMouseButtonCallback(window_, [](GLFWwindow* win, int button, int action, int) {
    int b = button == GLFW_MOUSE_BUTTON_LEFT     ? 0
            : button == GLFW_MOUSE_BUTTON_RIGHT  ? 1
            : button == GLFW_MOUSE_BUTTON_MIDDLE ? 2
                                                 : -1;
    if (b < 0) return;
    // The press lands where the cursor is now, even if no move was reported before it.
    double x = 0, y = 0;
    glfwGetCursorPos(win, &x, &y);
    inputOf(win).cursorMoved(x, y);
    inputOf(win).buttonChanged(b, action == GLFW_PRESS);
  });
  glfwSetKeyCallback(window_, [](GLFWwindow* win, int key, int, int action, int) {
    // A held key therefore yields one press and one release, however long it is down.
    if (action == GLFW_REPEAT) return;
    if (auto c = commandOf(key)) {  // the window's own: never the game's
      // The release of a command key is swallowed too, so the game sees neither half.
      if (action == GLFW_PRESS) inputOf(win).commandPressed(*c);
      return;
    }
    if (auto k = keyOf(key)) {
      if (action == GLFW_PRESS) inputOf(win).keyPressed(*k);
      else inputOf(win).keyReleased(*k);
    }
  });
}

Window::~Window() {
  // The context goes with the window, so objects that free OpenGL resources when destroyed, such
  // as TextureCache, must go before it. glfwTerminate ends GLFW for the whole process, so two
  // Windows cannot overlap in lifetime.
  glfwDestroyWindow(window_);
  glfwTerminate();
}

bool Window::shouldClose() const {
  return glfwWindowShouldClose(window_);
}
void Window::pollEvents() {
  glfwPollEvents();
}
void Window::swapBuffers() {
  glfwSwapBuffers(window_);
}
double Window::time() const {
  // GLFW counts from glfwInit, which the constructor calls.
  return glfwGetTime();
}
void Window::framebufferSize(int& width, int& height) const {
  // In pixels, which on a high-density display can outnumber the window coordinates used for the
  // cursor.
  glfwGetFramebufferSize(window_, &width, &height);
}

Image Window::capture() const {
  Image out;
  framebufferSize(out.width, out.height);
  // Four bytes a pixel: 540 x 960 needs 2,073,600. The cast makes the product size_t before it can
  // overflow int.
  out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
  // Reads the window's own buffer, not an off-screen target, and leaves it bound afterwards.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // OpenGL returns the bottom row first.
  glReadPixels(0, 0, out.width, out.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return out;
}

}  // namespace ts
