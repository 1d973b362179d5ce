#pragma once
// The screen overlay: placement rectangles, texts, images and buttons, in screen pixels
// (origin bottom-left, y up; reference screen 1080 x 1920).
#include <string>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/BoundOperation.h"
#include "engine/data/Reflect.h"
#include "engine/overlay/TextAlign.h"
#include "engine/scene/Component.h"

namespace ts {

// Where an overlay element sits: its centre and size in pixels.
class ScreenRect : public Component {
 public:
  Vec3 position{0.0f};
  Vec2 size{100.0f, 100.0f};

  bool contains(Vec2 point) const;
  static void describe(ClassBinder<ScreenRect>& d);
};

// A string drawn inside the ScreenRect of its object, wrapped at the rectangle's width.
class ScreenText : public Component {
 public:
  float fontSize = 40.0f;  // line height, pixels of the reference screen
  Vec4 color{0.12f, 0.12f, 0.14f, 1.0f};
  TextAlign align = TextAlign::Center;
  TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
  bool bold = false;
  // When the wrapped lines are taller than the rectangle, a smaller size (to half) that fits.
  bool shrinkToFit = false;

  const std::string& text() const { return text_; }
  // Traced as "text" when the string changes.
  void setText(std::string text);
  static void describe(ClassBinder<ScreenText>& d);

 private:
  std::string text_;
};

class ScreenImage : public Component {
 public:
  const Sprite& sprite() const { return sprite_; }
  void setSprite(const Sprite& s);  // traced as "sprite"
  bool filled() const { return filled_; }
  // 0..1, the shown fraction of a filled image.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float amount);  // clamped to 0..1; traced as "fill"
  static void describe(ClassBinder<ScreenImage>& d);

 private:
  Sprite sprite_;
  bool filled_ = false;
  float fillAmount_ = 1.0f;
};

// A tap target on the overlay. Its rectangle is the ScreenRect on the same object; a press
// calls the bound operations in order.
class Button : public Component {
 public:
  std::vector<BoundOperation> onClick;
  bool interactable = true;

  void press();
  static void describe(ClassBinder<Button>& d);
};

}  // namespace ts
