#include "game/phone/ButtonHandler.h"

#include "engine/runtime/Engine.h"
#include "engine/scene/Instance.h"
#include "game/phone/MobileHandler.h"

namespace ts {

namespace {

// Case conversion covers the basic Latin letters A-Z and a-z only; every other byte is kept
// as it is, so the bytes of a UTF-8 letter outside that range pass through unchanged (no
// byte of a multi-byte sequence is an ASCII letter).
char cased(char c, bool upper) {
  if (upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (!upper && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  return c;
}

void appendCased(std::string& out, const std::string& word, bool upper) {
  for (char c : word) out += cased(c, upper);
}

bool equalsCased(const std::string& text, const std::string& word, bool upper) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (text[i] != cased(word[i], upper)) return false;
  return true;
}

// Sets the label only when its letters differ, so a key that shows the right case costs a
// comparison per frame and no string.
void showCased(ScreenText& label, const std::string& word, bool upper) {
  if (equalsCased(label.text(), word, upper)) return;
  std::string text;
  appendCased(text, word, upper);
  label.setText(std::move(text));
}

}  // namespace

void ButtonHandler::onSceneStart() {
  stringTxt->setText(word);
  typeText->setText(word);
}

void ButtonHandler::onFrame() {
  const bool upper = instanceOf(MobileHandler::Instance).isUpperCase;
  showCased(*stringTxt, word, upper);
  showCased(*typeText, word, upper);
}

void ButtonHandler::Pressedbutton() {
  const bool upper = instanceOf(MobileHandler::Instance).isUpperCase;
  show(typeBox);
  std::string text = textField->text();
  appendCased(text, word, upper);
  textField->setText(std::move(text));
  stringTxt->object().setActive(false);
  start(AfterTap());
}

TimedSequence ButtonHandler::AfterTap() {
  co_await wait(0.2);
  hide(typeBox);
  stringTxt->object().setActive(true);
}

void ButtonHandler::describe(ClassBinder<ButtonHandler>& d) {
  d.field("stringTxt", &ButtonHandler::stringTxt)
      .field("word", &ButtonHandler::word)
      .field("typeText", &ButtonHandler::typeText)
      .field("typeBox", &ButtonHandler::typeBox)
      .field("textField", &ButtonHandler::textField)
      .op("Pressedbutton", &ButtonHandler::Pressedbutton);
}
TAPSTORY_CLASS(ButtonHandler)

}  // namespace ts
