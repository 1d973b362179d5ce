/*
 * Maps key names to Key values and records pointer presses and releases apart from the held state,
 * so a click within one frame still shows both.
 */
#include "engine/input/Input.h"

#include <string>

namespace ts {

std::optional<Key> keyFromName(std::string_view name) {
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Needs A to Z contiguous in Key: 'c' folds to 'C', offset 2, giving Key::C.
    if (c >= 'A' && c <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    if (c >= '0' && c <= '9')
      return static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - '0'));
  }
  if (name == "Space") return Key::Space;
  if (name == "Enter") return Key::Enter;
  if (name == "Escape") return Key::Escape;
  if (name == "Backspace") return Key::Backspace;
  if (name == "Up") return Key::Up;
  if (name == "Down") return Key::Down;
  if (name == "Left") return Key::Left;
  if (name == "Right") return Key::Right;
  return std::nullopt;
}

void Input::beginFrame() {
  // Held keys and buttons, pointer position and stick carry over between frames.
  keysDown_.reset();
  for (int i = 0; i < 3; ++i) down_[i] = up_[i] = false;
  events_.clear();
}

void Input::pointerEvent(int button, bool down, Vec2 position) {
  pointer_ = position;
  // Other buttons still move the pointer, but add no event.
  if (button < 0 || button >= 3) return;
  if (down) {
    down_[button] = true;
    held_[button] = true;
  } else {
    up_[button] = true;
    held_[button] = false;
  }
  events_.push_back({button, down, position});
}

}  // namespace ts
