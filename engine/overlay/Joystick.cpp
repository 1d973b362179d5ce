/*
 * Produces a two-axis reading from a pointer drag, the arrow keys or the input's stick, in that
 * order of preference. press() starts a drag and stores its first offset, follow() renews the
 * offset while the drag lasts, and release() clears it. drag_ keeps the unfiltered offset, because
 * axes() applies the dead zone at the moment of reading.
 */
#include "engine/overlay/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/overlay/Overlay.h"
#include "engine/runtime/Engine.h"

namespace ts {

namespace {

// A vector of length 1 or less passes unchanged, so a zero vector is not divided by its length.
Vec2 withinCircle(Vec2 v) {
  const float len = glm::length(v);
  return len > 1.0f ? v / len : v;
}

float dead(float v, float zone) { return std::abs(v) < zone ? 0.0f : v; }

}  // namespace

const Input& Joystick::input() const { return engine().input(); }

Vec2 Joystick::axes() const {
  Vec2 a(0.0f);
  if (dragging_) {
    a = drag_;
  } else {
    const Input& in = input();
    // Opposite keys cancel to 0, and then the stick is read instead. Right and Up together give
    // (1, 1), which is not held to the unit circle.
    const Vec2 keys(static_cast<float>(in.keyHeld(Key::Right)) - static_cast<float>(in.keyHeld(Key::Left)),
                    static_cast<float>(in.keyHeld(Key::Up)) - static_cast<float>(in.keyHeld(Key::Down)));
    a = keys != Vec2(0.0f) ? keys : in.stick();
  }
  // The axes are cut one by one without rescaling: with a zone of 0.2, (0.1, 0.9) reads (0, 0.9).
  return {dead(a.x, deadZone), dead(a.y, deadZone)};
}

float Joystick::horizontal() const { return axes().x; }
float Joystick::vertical() const { return axes().y; }

Vec2 Joystick::ringCenter() const {
  const ScreenRect* r = object().getComponent<ScreenRect>();
  return r ? Vec2(r->position) : Vec2(0.0f);
}

float Joystick::ringRadius() const {
  const ScreenRect* r = object().getComponent<ScreenRect>();
  return r ? std::min(r->size.x, r->size.y) * 0.5f : 0.0f;
}

bool Joystick::press(Vec2 at) {
  const float radius = ringRadius();
  // Without a ScreenRect the radius is 0 and the press is refused, which also keeps the division
  // below from meeting a zero.
  if (!(radius > 0.0f) || glm::length(at - ringCenter()) > radius) return false;
  dragging_ = true;
  drag_ = withinCircle((at - ringCenter()) / radius);
  return true;
}

void Joystick::release() {
  dragging_ = false;
  drag_ = Vec2(0.0f);
}

void Joystick::follow(const Input& in) {
  if (!dragging_) return;
  const float radius = ringRadius();
  drag_ = radius > 0.0f ? withinCircle((in.pointerPosition() - ringCenter()) / radius) : Vec2(0.0f);
}

void Joystick::onAttach() { scene().joysticks.push_back(this); }

void Joystick::onDetach() {
  auto& list = scene().joysticks;
  // The slot is nulled, not erased, so indexes into the list keep their meaning. Code that walks
  // the list has to skip nulls.
  std::replace(list.begin(), list.end(), this, static_cast<Joystick*>(nullptr));
}

void Joystick::describe(ClassBinder<Joystick>& d) {
  d.field("deadZone", &Joystick::deadZone).optional().atLeast(0.0).atMost(1.0);
}
TAPSTORY_CLASS(Joystick)

}  // namespace ts
