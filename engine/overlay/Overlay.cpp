/*
 * Implements the hit test, the data fields and the change methods of the overlay elements, and
 * runs a button's listeners. The setters store the new value first and then, if tracing is on,
 * record it under the object's path. The data fields are bound to the members themselves, so they
 * bypass the setters and their trace events.
 */
#include "engine/overlay/Overlay.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"

namespace ts {

bool ScreenRect::contains(Vec2 p) const {
  // position is the centre and the edges count as inside: a width of 100 at x = 50 covers 0 to
  // 100. The z of position plays no part.
  return std::abs(p.x - position.x) <= size.x * 0.5f && std::abs(p.y - position.y) <= size.y * 0.5f;
}

void ScreenRect::describe(ClassBinder<ScreenRect>& d) {
  d.field("position", &ScreenRect::position).optional().field("size", &ScreenRect::size).optional();
}
TAPSTORY_CLASS(ScreenRect)

void ScreenText::setText(std::string text) {
  // Setting the same string again leaves no trace event, so a script may call this each frame.
  if (text == text_) return;
  text_ = std::move(text);
  if (engine().trace().on())
    engine().trace().event("text").str("obj", object().path()).str("text", text_);
}

void ScreenText::describe(ClassBinder<ScreenText>& d) {
  d.field("text", &ScreenText::text_).optional()
      .field("fontSize", &ScreenText::fontSize).optional()
      .field("color", &ScreenText::color).optional()
      .field("align", &ScreenText::align).optional()
      .field("verticalAlign", &ScreenText::verticalAlign).optional()
      .field("bold", &ScreenText::bold).optional()
      .field("shrinkToFit", &ScreenText::shrinkToFit).optional();
}
TAPSTORY_CLASS(ScreenText)

void ScreenImage::setSprite(const Sprite& s) {
  sprite_ = s;
  // Unlike setText, this records an event even when the sprite is the same as before.
  if (engine().trace().on())
    engine().trace().event("sprite").str("obj", object().path()).str("sprite", s.name());
}

void ScreenImage::setFillAmount(float amount) {
  fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
  if (engine().trace().on())
    engine().trace().event("fill").str("obj", object().path()).num("amount", fillAmount_);
}

void ScreenImage::describe(ClassBinder<ScreenImage>& d) {
  d.field("sprite", &ScreenImage::sprite_).optional()
      .field("filled", &ScreenImage::filled_).optional()
      .field("fillAmount", &ScreenImage::fillAmount_).optional();
}
TAPSTORY_CLASS(ScreenImage)

void Button::press() {
  // The cue comes before the listeners, so it does not depend on how they end. interactable is not
  // consulted here; a caller that honours it tests it first.
  AudioCue::playPressed(engine(), object());
  for (const BoundOperation& op : onClick) {
    // One broken listener must not keep the others from running.
    try {
      op.call();
    } catch (const std::exception& e) {
      // The operation's text leads the message, which tells apart several listeners on one button.
      engine().reportError(this, (op.text + ": " + e.what()).c_str());
    }
  }
}

void Button::describe(ClassBinder<Button>& d) {
  d.field("onClick", &Button::onClick).field("interactable", &Button::interactable).optional();
}
TAPSTORY_CLASS(Button)

}  // namespace ts
