#pragma once
// Joystick: an on-screen stick, drawn by the viewer as a ring and a knob inside the
// ScreenRect of its object (ring radius: half the rectangle's smaller side).
//
// A primary press that starts inside the ring takes the pointer: from then on, until the
// release, the knob follows the pointer and the axes are its offset from the centre divided
// by the ring radius, held within the unit circle. On release both axes go back to 0.
// Without a drag the axes are those of the input's stick (the replay's `stick` step), or,
// when any is held, the arrow keys (each ±1; testing in the window).
//
// Read in any hook: horizontal() > 0 is right, vertical() > 0 is up (forward).
#include "engine/core/Math.h"
#include "engine/data/Reflect.h"
#include "engine/scene/Component.h"

namespace ts {

class Input;

class Joystick : public Component {
 public:
  float deadZone = 0.0f;  // axis magnitudes below this read 0

  float horizontal() const;
  float vertical() const;
  Vec2 axes() const;
  bool dragging() const { return dragging_; }
  // The knob's offset from the ring's centre, in ring radii (for drawing).
  Vec2 knob() const { return axes(); }
  // Centre and radius of the ring on the screen, in reference pixels.
  Vec2 ringCenter() const;
  float ringRadius() const;

  // Input phase: a primary press at `at`; true when the joystick takes it.
  bool press(Vec2 at);
  void release();
  // Input phase, after the pointer events: follows the pointer while dragging.
  void follow(const Input& input);

  void onAttach() override;
  void onDetach() override;
  static void describe(ClassBinder<Joystick>& d);

 private:
  const Input& input() const;
  bool dragging_ = false;
  Vec2 drag_{0.0f};
};

}  // namespace ts
