#pragma once
// WindowInput: the window's mouse, touch and keyboard as the engine's input source.
//
// Window events are queued as they arrive (between frames) and applied, in order, in the
// next frame's input phase, exactly as a replay's steps are: a press and release of the
// primary button over a Button presses it. Positions are mapped from window coordinates
// (origin top-left, y down) through the letterbox onto the reference screen. Touches reach
// it as the primary button, through the system's pointer emulation.
//
// Presses, releases and keys are traced like the replay's pointer and key steps, so a
// window session's trace can be read back as a replay.
#include <vector>

#include "engine/input/Input.h"
#include "viewer/Letterbox.h"

namespace ts {

class WindowInput : public InputSource {
 public:
  // Keys that the window itself answers; they never reach the game.
  enum class Command { Pause, Screenshot, Stats, Mute };

  WindowInput();

  // The window's size in window coordinates (those of the cursor).
  void resized(int width, int height) { box_ = Letterbox(width, height); }
  void cursorMoved(double x, double y);
  // button: 0 primary, 1 secondary, 2 middle.
  void buttonChanged(int button, bool down);
  void keyPressed(Key key);
  void commandPressed(Command c) { commands_.push_back(c); }
  // The commands since the last call, in order.
  const std::vector<Command>& takeCommands();
  // Drops the queued presses and keys (while the game is paused they would act on resume).
  void discardPending() { queue_.clear(); }
  // Held keys (the arrows steer the joystick) are released here; not traced.
  void keyReleased(Key key);

  // Another source applied first in each input phase (a replay played in the window).
  void setUnderlying(InputSource* source) { underlying_ = source; }
  void apply(Engine& engine) override;

 private:
  struct Event {
    enum class Kind { Move, Button, Key, KeyUp } kind;
    Vec2 at;
    int button;
    bool down;
    Key key;
  };
  Letterbox box_;
  Vec2 cursor_{0.0f};
  std::vector<Event> queue_;
  std::vector<Command> commands_, taken_;
  InputSource* underlying_ = nullptr;
};

}  // namespace ts
