#include "game/phone/DeleteKey.h"

#include <string>

#include "engine/runtime/Engine.h"

namespace ts {

void DeleteKey::onFrame() {
  if (engine().input().keyDown(Key::Backspace)) Pressedbutton();
}

void DeleteKey::Pressedbutton() {
  std::string text = textField->text();
  if (text.empty()) return;
  size_t end = text.size() - 1;
  // Back over continuation bytes (10xxxxxx) to the start of the last character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.erase(end);
  textField->setText(std::move(text));
}

void DeleteKey::describe(ClassBinder<DeleteKey>& d) {
  d.field("textField", &DeleteKey::textField).op("Pressedbutton", &DeleteKey::Pressedbutton);
}
TAPSTORY_CLASS(DeleteKey)

}  // namespace ts
