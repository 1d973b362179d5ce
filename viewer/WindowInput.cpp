/*
 * Queues window events as they arrive and replays them into the engine's Input when apply runs.
 * Each event carries the cursor position, already mapped to the reference screen, so a later
 * resize does not move it. Commands travel in a separate list that apply never touches.
 */
#include "viewer/WindowInput.h"

#include "engine/runtime/Engine.h"

namespace ts {

namespace {
// The table must follow the order of Key; the assertion checks only the count.
const char* keyName(Key k) {
  static const char* names[] = {
      "A", "B", "C", "D", "E", "F", "G", "H", "I",     "J",     "K",      "L",        "M", "N",
      "O", "P", "Q", "R", "S", "T", "U", "V", "W",     "X",     "Y",      "Z",        "0", "1",
      "2", "3", "4", "5", "6", "7", "8", "9", "Space", "Enter", "Escape", "Backspace",
      "Up", "Down", "Left", "Right"};
  static_assert(sizeof names / sizeof names[0] == static_cast<size_t>(Key::Count));
  return names[static_cast<int>(k)];
}
}  // namespace

WindowInput::WindowInput() : box_(540, 960) {
  queue_.reserve(64);
}

void WindowInput::cursorMoved(double x, double y) {
  cursor_ = box_.toReference(x, y);
  // Key::A merely fills the field; apply does not read it for moves or buttons.
  queue_.push_back({Event::Kind::Move, cursor_, 0, false, Key::A});
}

void WindowInput::buttonChanged(int button, bool down) {
  queue_.push_back({Event::Kind::Button, cursor_, button, down, Key::A});
}

void WindowInput::keyPressed(Key key) {
  queue_.push_back({Event::Kind::Key, cursor_, 0, true, key});
}

void WindowInput::keyReleased(Key key) {
  queue_.push_back({Event::Kind::KeyUp, cursor_, 0, false, key});
}

const std::vector<WindowInput::Command>& WindowInput::takeCommands() {
  // Swapping reuses both buffers. The returned list stays valid until the next call, which
  // overwrites it.
  taken_.swap(commands_);
  commands_.clear();
  return taken_;
}

void WindowInput::apply(Engine& engine) {
  if (underlying_) underlying_->apply(engine);
  Input& input = engine.input();
  Trace& trace = engine.trace();
  for (const Event& e : queue_) {
    switch (e.kind) {
      case Event::Kind::Move:
        input.movePointer(e.at);
        break;
      case Event::Kind::Button:
        trace.event("input")
            .str("kind", "pointer")
            .str("action", e.down ? "down" : "up")
            .vec2("at", e.at)
            .integer("button", e.button);
        input.pointerEvent(e.button, e.down, e.at);
        break;
      case Event::Kind::Key:
        trace.event("input").str("kind", "key").str("key", keyName(e.key));
        input.pressKey(e.key);
        // A press also starts a hold, which lasts until the matching KeyUp.
        input.holdKey(e.key, true);
        break;
      case Event::Kind::KeyUp:
        input.holdKey(e.key, false);
        break;
    }
  }
  queue_.clear();
}

}  // namespace ts
