#pragma once
// Input: the state of one frame, filled in the input phase by the input sources (window,
// replay) and read by scripts in their frame hooks. "Went down" tests are true only in the
// frame of the press.
#include <bitset>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace ts {

class Engine;

enum class Key : int {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Enter, Escape, Backspace,
  Up, Down, Left, Right,
  Count
};

// "V", "2" (main row), "Space", "Enter", "Escape", "Backspace", "Up", "Down", "Left",
// "Right" (arrows); nullopt when unknown.
std::optional<Key> keyFromName(std::string_view name);

class Input {
 public:
  // Called at the start of the input phase: clears the went-down and went-up state.
  void beginFrame();

  bool keyDown(Key k) const { return keysDown_[static_cast<int>(k)]; }
  // The key is held down now (from its press to its release).
  bool keyHeld(Key k) const { return keysHeld_[static_cast<int>(k)]; }
  bool pointerDown(int button) const { return button >= 0 && button < 3 && down_[button]; }
  bool pointerUp(int button) const { return button >= 0 && button < 3 && up_[button]; }
  bool pointerHeld(int button) const { return button >= 0 && button < 3 && held_[button]; }
  // Screen pixels, origin bottom-left, y up.
  Vec2 pointerPosition() const { return pointer_; }
  // Joystick axes in [-1, 1]; held until changed.
  Vec2 stick() const { return stick_; }

  // For input sources.
  void pressKey(Key k) { keysDown_[static_cast<int>(k)] = true; }
  void holdKey(Key k, bool held) { keysHeld_[static_cast<int>(k)] = held; }
  void pointerEvent(int button, bool down, Vec2 position);
  void movePointer(Vec2 position) { pointer_ = position; }
  void setStick(Vec2 axes) { stick_ = axes; }

  struct PointerEvent {
    int button;
    bool down;
    Vec2 position;
  };
  // This frame's pointer presses and releases, in order (the overlay routes them).
  const std::vector<PointerEvent>& pointerEvents() const { return events_; }

 private:
  std::bitset<static_cast<int>(Key::Count)> keysDown_;
  std::bitset<static_cast<int>(Key::Count)> keysHeld_;
  bool down_[3] = {}, up_[3] = {}, held_[3] = {};
  Vec2 pointer_{0.0f};
  Vec2 stick_{0.0f};
  std::vector<PointerEvent> events_;
};

// Feeds the input phase of each frame (the replay player, the window).
class InputSource {
 public:
  virtual ~InputSource() = default;
  virtual void apply(Engine& engine) = 0;
};

}  // namespace ts
