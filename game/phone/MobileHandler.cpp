#include "game/phone/MobileHandler.h"

namespace ts {

void MobileHandler::onCreate() { Instance = this; }

void MobileHandler::describe(ClassBinder<MobileHandler>& d) {
  d.field("chatbox2", &MobileHandler::chatbox2)
      .field("chatbox3", &MobileHandler::chatbox3)
      .field("vintu", &MobileHandler::vintu)
      .field("chatbox4", &MobileHandler::chatbox4)
      .field("chatbox5", &MobileHandler::chatbox5)
      .field("isUpperCase", &MobileHandler::isUpperCase).optional()
      .field("textHolder", &MobileHandler::textHolder)
      .field("animator", &MobileHandler::animator)
      .field("img", &MobileHandler::img)
      .field("v2", &MobileHandler::v2)
      .field("V3", &MobileHandler::V3)
      .field("one", &MobileHandler::one)
      .field("two", &MobileHandler::two)
      .field("three", &MobileHandler::three)
      .field("fill", &MobileHandler::fill)
      .field("imo", &MobileHandler::imo)
      .field("p1", &MobileHandler::p1)
      .field("p2", &MobileHandler::p2)
      .field("p3", &MobileHandler::p3)
      .field("fillerAnim", &MobileHandler::fillerAnim)
      .field("girl", &MobileHandler::girl)
      .field("Buttons1", &MobileHandler::Buttons1)
      .field("Buttons2", &MobileHandler::Buttons2)
      .field("Buttons3", &MobileHandler::Buttons3)
      .field("Buttons4", &MobileHandler::Buttons4)
      .field("recent", &MobileHandler::recent)
      .field("changedImg", &MobileHandler::changedImg);
}
TAPSTORY_CLASS(MobileHandler)

}  // namespace ts
